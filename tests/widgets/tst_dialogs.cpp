// The dialogs on a core object of their own, without the main window: what
// each one does to the rows, and the editor's date pickers as shown.
#include "testlib/Windows.h"
#include "testlib/TestSupport.h"
#include "alarms/AlarmSchedule.h"
#include "core/Organizer.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/CheckGroupBox.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowPlacement.h"
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using TestSupport::task;

class TestDialogs : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    std::unique_ptr<Organizer> m_core;

    TaskModel &rows() { return m_core->Tasks(); }
    TaskId idOf(int row) { return rows().id(row); }
    QStringList texts()
    {
        QStringList list;
        for (const TaskRow &r : rows().rows())
            list << QString::fromUtf8(r.Caption);
        return list;
    }
    // The tasks the alarm schedule rings for, by their texts.
    QStringList alarmTasks()
    {
        QStringList list;
        for (const AlarmItem &a : m_core->Alarms().Alarms())
            list << QString::fromUtf8(rows().row(rows().indexOf(a.Name.toULongLong())).Caption);
        list.sort();
        return list;
    }

    // Opens `dialog` modally and runs `drive` once it is up; whatever `drive`
    // leaves open is cancelled.
    static void whileOpen(QDialog &dialog, const std::function<void()> &drive)
    {
        TestWindows::whileModal(&dialog, [&] { dialog.exec(); }, drive);
    }

private slots:
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        m_fixture.startAfresh();
        m_core = std::make_unique<Organizer>(m_fixture.folder() + u'/');
        m_core->ApplyLanguage();
        // The second task's alarm is ahead of the clock.
        rows().replaceAll({task(u"first"_s), task(u"second"_s, u"20.05.2024"_s, u"19.05.2024"_s, u"08:00:00"_s)});
        m_core->RebuildAlarms();
    }

    void cleanup()
    {
        m_core.reset();
        m_fixture.clock.reset();
    }

    // A dialog sized by its layout, whose texts changed while it was hidden,
    // is centred with the size it is about to take, not the one it had.
    void centredWithTheSizeItsLayoutGives()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto *label = new QLabel(u"short"_s, &dialog);
        layout->addWidget(label);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.hide();
        label->setText(QString(80, u'W') + u"\n"_s.repeated(20));
        CentreOnPrimaryScreen(&dialog);
        layout->activate();
        const QPoint off = dialog.frameGeometry().center() - dialog.screen()->geometry().center();
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(u"%1,%2 from the centre"_s.arg(off.x()).arg(off.y())));
    }

    void deleteRemovesTheTaskHandedOver_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("ringing");
        QTest::newRow("second handed over") << true << QStringList{u"first"_s} << QStringList();
        QTest::newRow("a task no longer listed") << false << QStringList{u"first"_s, u"second"_s} << QStringList{u"second"_s};
    }

    void deleteRemovesTheTaskHandedOver()
    {
        QFETCH(bool, listed);
        QFETCH(QStringList, left);
        QFETCH(QStringList, ringing);
        TDelBox box(*m_core);
        box.HandOver = {listed ? idOf(1) : idOf(1) + 100, u"20.05.2024 - second"_s};
        whileOpen(box, [&] { box.OKBtn->click(); });
        QCOMPARE(texts(), left);
        QCOMPARE(alarmTasks(), ringing);   // the schedule follows the list
        QCOMPARE(m_fixture.boxesSaying(Texts::Builtin(TextId::TaskGone)), listed ? 0 : 1);
    }

    void editorAddsSortsAndRebuilds()
    {
        TNewBox box(*m_core);
        box.HandOver.DialogMode = DialogMode::New;
        whileOpen(box, [&] {
            QTest::keyClicks(box.Edit1, u"third"_s);
            box.GroupBox1->setCheckBoxChecked(true);
            box.DateTimePicker1->setDate(QDate(2024, 5, 10));
            box.GroupBox2->setCheckBoxChecked(true);
            box.DateTimePicker2->setDate(QDate(2024, 5, 18));
            box.DateTimePicker3->setTime(QTime(8, 0));
            box.OKBtn->click();
        });
        QCOMPARE(texts(), (QStringList{u"first"_s, u"third"_s, u"second"_s}));
        QCOMPARE(rows().row(1), task(u"third"_s, u"10.05.2024"_s, u"18.05.2024"_s, u"08:00:00"_s));
        QCOMPARE(alarmTasks(), (QStringList{u"second"_s, u"third"_s}));
    }

    void confirmClearsTheAlarmWithoutRebuild()
    {
        TAlarmBox box(*m_core);
        box.HandOver = {idOf(1), u"20.05.2024"_s, u"second"_s};
        m_core->SetAlarmSound(false);
        whileOpen(box, [&] { box.PotvrdBtn->click(); });
        QCOMPARE(rows().row(1), task(u"second"_s, u"20.05.2024"_s));
        // The schedule dropped the alarm as it rang; a rebuild would have
        // dropped this one, which has not rung.
        QCOMPARE(alarmTasks(), QStringList{u"second"_s});
    }

    // The picker shows a date as it is stored: a blank-padded day is stored
    // without padding, and the picker must not add a zero.
    void pickerShowsTheStoredDate_data()
    {
        QTest::addColumn<QByteArray>("dateFormat");
        QTest::addColumn<QString>("stored");
        QTest::newRow("%_d") << QByteArray("%_d.%m.%Y") << u"7.05.2024"_s;
        QTest::newRow("%e") << QByteArray("%e.%m.%Y") << u"7.05.2024"_s;
        QTest::newRow("%d") << QByteArray("%d.%m.%Y") << u"07.05.2024"_s;
        QTest::newRow("%-m, letters") << QByteArray("%d de %-m de %Y") << u"07 de 5 de 2024"_s;
    }

    void pickerShowsTheStoredDate()
    {
        QFETCH(QByteArray, dateFormat);
        QFETCH(QString, stored);
        DateTexts::setFormats({dateFormat, "%H:%M:%S"});
        QCOMPARE(DateTexts::DateToStr(QDate(2024, 5, 7)), stored);
        TNewBox box(*m_core);
        box.HandOver = {DialogMode::Edit, idOf(0), u"task"_s, stored, stored, u"10:00:00"_s};
        QString dueShown, alarmShown;
        whileOpen(box, [&] {
            dueShown = box.DateTimePicker1->text();
            alarmShown = box.DateTimePicker2->text();
        });
        QCOMPARE(dueShown, stored);
        QCOMPARE(alarmShown, stored);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
