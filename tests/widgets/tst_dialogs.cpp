// The dialogs on a task list of their own, without the main window: what
// each one does to the rows, and the editor's date pickers as shown.
#include "testlib/FakeTaskList.h"
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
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
    FakeTaskList m_list;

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
        m_list.model.replaceAll({task(u"first"_s), task(u"second"_s, u"20.05.2024"_s, u"19.05.2024"_s, u"08:00:00"_s)});
        m_list.selected = -1;
        m_list.sorts = m_list.rebuilds = 0;
    }

    void cleanup() { m_fixture.clock.reset(); }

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

    void deleteRemovesTheSelectedRow_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("second selected") << 1 << QStringList{u"first"_s};
        QTest::newRow("nothing selected") << -1 << QStringList{u"first"_s, u"second"_s};
    }

    void deleteRemovesTheSelectedRow()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, left);
        m_list.selected = selected;
        TDelBox box(m_list);
        whileOpen(box, [&] { box.OKBtn->click(); });
        QStringList texts;
        for (const TaskRow &r : m_list.model.rows())
            texts << QString::fromUtf8(r.Caption);
        QCOMPARE(texts, left);
        QCOMPARE(m_list.rebuilds, 1);
    }

    void editorAppendsThenSortsAndRebuilds()
    {
        TNewBox box(m_list);
        box.HandOver.DialogMode = DialogMode::New;
        whileOpen(box, [&] {
            QTest::keyClicks(box.Edit1, u"third"_s);
            box.OKBtn->click();
        });
        QCOMPARE(m_list.model.count(), 3);
        QCOMPARE(m_list.model.row(2), task(u"third"_s));
        QCOMPARE(m_list.sorts, 1);
        QCOMPARE(m_list.rebuilds, 1);
    }

    void confirmClearsTheAlarmWithoutRebuild()
    {
        TAlarmBox box(m_list);
        box.HandOver = {1, u"20.05.2024"_s, u"second"_s};
        Settings.AlarmSound = false;
        whileOpen(box, [&] { box.PotvrdBtn->click(); });
        QCOMPARE(m_list.model.row(1), task(u"second"_s, u"20.05.2024"_s));
        QCOMPARE(m_list.rebuilds, 0);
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
        TNewBox box(m_list);
        box.HandOver = {DialogMode::Edit, u"task"_s, stored, stored, u"10:00:00"_s};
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
