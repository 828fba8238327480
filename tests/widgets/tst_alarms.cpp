// Alarms through the main window and the alarm dialog: the dialog coming up
// for each alarm in turn, over the program's other windows and after the
// first show, its answers reaching the task it came up for whatever became
// of the list meanwhile, and the boxes the person is told in. (What the
// schedule holds and what an answer does to the rows is the core object's,
// tested without windows.) The clock is set and the checks are run by hand;
// the dialog is answered from its own event loop as soon as it shows.
#include "support/ProgramFolder.h"
#include "testlib/Windows.h"
#include "dialogs/Alarm.h"
#include "alarms/AlarmSchedule.h"
#include "alarms/Snooze.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "dialogs/About.h"
#include "platform/Errors.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskFile.h"
#include "i18n/Texts.h"
#include "tasks/TaskModel.h"
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Alarm rows first: most rows here have an alarm and few a due date.
TaskRow task(const QString &text, const QString &alarmDate = {}, const QString &alarmTime = {}, bool done = false,
             const QString &termin = {})
{
    return TestSupport::task(text, termin, alarmDate, alarmTime, done);
}

// Each item as "row@moment", the row being where the task it names stands now.
QStringList schedule()
{
    QStringList items;
    for (const AlarmItem &item : Form1()->Alarmy->Alarms())
        items << QString::number(Form1()->Tasks->indexOf(item.Name.toULongLong())) + u'@'
                     + item.Time.toLocalTime().toString(Qt::ISODate);
    return items;
}

QString subText(int row, TaskRow::SubText which) { return TextCodec::decode(Form1()->Tasks->row(row).SubItems.at(which)); }

enum class Answer { Confirm, Snooze, Close };
}
Q_DECLARE_METATYPE(TaskRow)
Q_DECLARE_METATYPE(Answer)

class TestAlarms : public QObject {
    Q_OBJECT

    // A Thursday morning; the alarms of most cases lie around it.
    const QDateTime m_now{QDate(2026, 12, 17), QTime(10, 23, 0)};

    TestWindows::ProgramFixture m_fixture;

    // What the alarm dialog showed, "row:text" per showing with the row
    // where its task stood then, and how it was answered; answers are taken
    // in order, Confirm when none is left.
    QStringList m_shown;
    QList<Answer> m_answers;
    QString m_snoozeAmount = u"5"_s;
    // Runs once, while the next alarm's dialog is up, before it is answered.
    std::function<void()> m_whileOpen;

    // A start of the program on what the program folder holds: the main
    // window's start-up, then the dialogs.
    void startProgram()
    {
        TestWindows::destroyWindows();
        TestWindows::startMainWindow();
        Form1()->FormCreate();
        Core().SetAlarmSound(false);   // the start read it from the settings file
        TestWindows::createDialogs();
        AlarmBox()->installEventFilter(this);
    }

    void setRows(const QList<TaskRow> &rows)
    {
        Form1()->Tasks->replaceAll(rows);
        Core().RebuildAlarms();
    }

    // The next check comes a second after the one before, as the poll has it.
    void nextCheck(qint64 ms = 1000)
    {
        m_fixture.clock.advance(ms);
        Form1()->Alarmy->Check();
    }

    void answer()
    {
        const Answer a = m_answers.isEmpty() ? Answer::Confirm : m_answers.takeFirst();
        switch (a) {
        case Answer::Confirm:
            AlarmBox()->PotvrdBtn->click();
            break;
        case Answer::Snooze:
            AlarmBox()->Edit1->setText(m_snoozeAmount);
            AlarmBox()->PosunBtn->click();
            break;
        case Answer::Close:
            AlarmBox()->Edit1->setText(m_snoozeAmount);
            AlarmBox()->close();
            break;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == AlarmBox()) {
            m_shown << QString::number(Form1()->Tasks->indexOf(AlarmBox()->HandOver.AlarmTask)) + u':'
                           + AlarmBox()->HandOver.AlarmText;
            QTimer::singleShot(0, AlarmBox(), [this] {
                if (m_whileOpen)
                    std::exchange(m_whileOpen, {})();
                answer();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // The offscreen platform cannot raise windows and says so at every showing.
        TestWindows::quietOffscreenNotes();
        startProgram();
    }

    void cleanupTestCase()
    {
        TestWindows::destroyWindows();
    }

    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.clock.set(m_now);
        m_shown.clear();
        m_answers.clear();
        m_snoozeAmount = u"5"_s;
        m_whileOpen = {};
        m_fixture.boxes.clear();
        m_fixture.whileBoxOpen = {};
    }

    void cleanup()
    {
        if (AlarmBox()->isVisible())
            AlarmBox()->done(QDialog::Rejected);
        m_fixture.clock.reset();
    }

    // A start with an alarm that does not read: the person is told in one
    // box, once, whatever rebuilds follow, and every other alarm still
    // brings up the dialog.
    void unreadableDatesAreToldInOneBox()
    {
        TestSupport::writeFile(ProgramFolder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"due"_s, u"17.12.2026"_s, u"10:00:00"_s),
                                                    task(u"broken"_s, u"31.02.2027"_s, u"09:00:00"_s),
                                                    task(u"after"_s, u"17.12.2026"_s, u"10:00:00"_s),
                                                    task(u"bad due"_s, {}, {}, false, u"31.02.2026"_s)}));
        startProgram();
        Form1()->show();
        QTRY_COMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::UnreadableDates).arg(2));
        QCOMPARE(m_fixture.boxes.first().caption, ProductName);
        QCOMPARE(m_fixture.boxes.first().icon, MessageBoxes::Icon::Information);
        Core().RebuildAlarms();
        nextCheck();
        QCOMPARE(m_shown, (QStringList{u"2:after"_s, u"0:due"_s}));
        Form1()->Tasks->appendRow(task(u"later"_s, u"1.1.20277"_s, u"09:00:00"_s));
        Core().RebuildAlarms();
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture.boxes.size(), 1);
        Form1()->hide();
    }

    void missedAlarmFiresAfterTheFirstShow()
    {
        // The alarm passed a minute before the start; a done task's passed
        // alarm stays quiet, a later one waits for its moment.
        TestSupport::writeFile(ProgramFolder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"Missed"_s, u"17.12.2026"_s, u"10:22:00"_s),
                                                    task(u"Done"_s, u"17.12.2026"_s, u"09:00:00"_s, true),
                                                    task(u"Later"_s, u"17.12.2026"_s, u"11:00:00"_s)}));
        // A new start: the dialogs belong to the main window they were made for.
        startProgram();
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:00"_s, u"2@2026-12-17T11:00:00"_s}));

        m_fixture.clock.advance(600);   // the other windows are being created
        Form1()->show();
        // The first show rebuilt the schedule, so its pacing starts again there.
        nextCheck(900);
        QCOMPARE(m_shown, QStringList{});
        nextCheck(100);
        QCOMPARE(m_shown, QStringList{u"0:Missed"_s});
        QCOMPARE(schedule(), QStringList{u"2@2026-12-17T11:00:00"_s});
        Form1()->hide();
    }

    void alarmsDueTogetherFireOneAfterAnother()
    {
        setRows({task(u"First row"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"No alarm"_s),
                 task(u"Third row"_s, u"17.12.2026"_s, u"10:21:00"_s)});
        // While the first dialog is open, time passes and the poll goes on;
        // no second dialog comes over it. (Queued before the answer, so it
        // runs first in the dialog's loop.)
        bool checkedWhileOpen = false;
        QTimer::singleShot(0, AlarmBox(), [&] {
            nextCheck(3000);
            QCOMPARE(m_shown.size(), 1);
            checkedWhileOpen = true;
        });
        nextCheck();
        QVERIFY(checkedWhileOpen);
        QCOMPARE(m_shown, (QStringList{u"2:Third row"_s, u"0:First row"_s}));
        QCOMPARE(subText(2, TaskRow::AlarmDate), QString());
        QCOMPARE(subText(0, TaskRow::AlarmDate), QString());
        QVERIFY(schedule().isEmpty());
        QVERIFY(!Form1()->Alarmy->timerRunning());
    }

    // An alarm comes due while another window of the program is open: it
    // rings over it, its answer reaches its own row, and the open window
    // then acts on the row it was opened for.
    void alarmRingsWhileAnotherWindowIsOpen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("rows");   // caption, alarm date, alarm time
        QTest::newRow("editor, snooze") << u"editor"_s << Answer::Snooze
                                        << QStringList{u"Edited"_s, u""_s, u""_s, u"Ring"_s, u"17.12.2026"_s, u"10:28:00"_s};
        QTest::newRow("delete question, confirm") << u"delete"_s << Answer::Confirm
                                                  << QStringList{u"Ring"_s, u""_s, u""_s};
        QTest::newRow("message box, confirm") << u"box"_s << Answer::Confirm
                                              << QStringList{u"Quiet"_s, u""_s, u""_s, u"Ring"_s, u""_s, u""_s};
    }

    void alarmRingsWhileAnotherWindowIsOpen()
    {
        QFETCH(QString, window);
        QFETCH(Answer, answer);
        QFETCH(QStringList, rows);
        setRows({task(u"Quiet"_s), task(u"Ring"_s, u"17.12.2026"_s, u"10:20:00"_s)});
        m_fixture.clock.set(QDateTime(m_now.date(), QTime(10, 23, 41)));
        m_answers = {answer};
        bool rang = false;
        if (window == u"editor"_s) {
            TestWindows::selectRow(0);
            QTimer::singleShot(0, NewBox(), [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
                NewBox()->Edit1->setPlainText(u"Edited"_s);
                NewBox()->OKBtn->click();
            });
            Form1()->EditSelectedTask();
        } else if (window == u"delete"_s) {
            TestWindows::selectRow(0);
            QTimer::singleShot(0, DelBox(), [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
                DelBox()->OKBtn->click();
            });
            Form1()->MenuDelClick();
        } else {
            Form1()->ListView1->clearSelection();
            m_fixture.whileBoxOpen = [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
            };
            Form1()->MenuDelClick();   // nothing selected: the message box
            QCOMPARE(m_fixture.boxes.size(), 1);
        }
        QVERIFY(rang);
        QCOMPARE(m_shown, QStringList{u"1:Ring"_s});
        QVERIFY(!NewBox()->isVisible() && !DelBox()->isVisible() && !AlarmBox()->isVisible());
        QStringList seen;
        for (int i = 0; i < Form1()->Tasks->count(); ++i)
            seen << TextCodec::decode(Form1()->Tasks->row(i).Caption) << subText(i, TaskRow::AlarmDate)
                 << subText(i, TaskRow::AlarmTime);
        QCOMPARE(seen, rows);
    }

    void answerDecidesWhetherTheAlarmComesBack_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("confirm") << Answer::Confirm << false;
        QTest::newRow("title-bar close snoozes") << Answer::Close << true;
    }

    void answerDecidesWhetherTheAlarmComesBack()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, comesBack);
        const TaskRow before = task(u"Pay <b>rent</b>"_s, u"17.12.2026"_s, u"10:20:00"_s, false, u"20.12.2026"_s);
        setRows({before});
        m_answers = {answer, Answer::Confirm};
        nextCheck();
        QCOMPARE(m_shown.size(), 1);
        const QDateTime answered = Clock::now();

        const TaskRow &row = Form1()->Tasks->row(0);
        QCOMPARE(row.Caption, before.Caption);
        QCOMPARE(row.Checked, before.Checked);
        QCOMPARE(row.SubItems.at(TaskRow::Termin), before.SubItems.at(TaskRow::Termin));
        if (comesBack) {
            // Snoozed by the amount shown, from the present minute.
            const QDateTime moment = Snooze::NewMoment(answered, m_snoozeAmount, Snooze::Minutes);
            QCOMPARE(subText(0, TaskRow::AlarmTime), moment.time().toString(u"HH:mm:ss"_s));
            QCOMPARE(schedule().size(), 1);
        } else {
            // The fired alarm is gone from the schedule.
            QVERIFY(schedule().isEmpty());
            QVERIFY(!Form1()->Alarmy->timerRunning());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmDate), QByteArray());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmTime), QByteArray());
            QCOMPARE(row.ImageIndex, qint32(TaskRow::NoAlarm));
        }

        Core().RebuildAlarms();
        nextCheck(5 * 60 * 1000);
        QCOMPARE(m_shown.size(), comesBack ? 2 : 1);
    }

    // While the dialog is up for a task, the list changes under it (as when
    // a save merges a version of the data file from outside): the answer
    // reaches the task the dialog came up for, wherever the rows put it, and
    // no other; if that task is gone, nothing changes and the person is told.
    void answerReachesTheTaskItCameUpFor_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("taskRemoved");
        QTest::addColumn<QStringList>("rows");   // caption, alarm date, alarm time; the task gone: unchanged
        const QStringList moved{u"Added before"_s, u""_s, u""_s, u"Earlier"_s, u"18.12.2026"_s, u"10:00:00"_s};
        QTest::newRow("moved, confirm") << Answer::Confirm << false << moved + QStringList{u"Ring"_s, u""_s, u""_s};
        QTest::newRow("moved, snooze") << Answer::Snooze << false
                                       << moved + QStringList{u"Ring"_s, u"17.12.2026"_s, u"10:28:00"_s};
        QTest::newRow("moved, title-bar close") << Answer::Close << false
                                                << moved + QStringList{u"Ring"_s, u"17.12.2026"_s, u"10:28:00"_s};
        QTest::newRow("gone, confirm") << Answer::Confirm << true << QStringList{};
        QTest::newRow("gone, snooze") << Answer::Snooze << true << QStringList{};
        QTest::newRow("gone, title-bar close") << Answer::Close << true << QStringList{};
    }

    void answerReachesTheTaskItCameUpFor()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, taskRemoved);
        QFETCH(QStringList, rows);
        // In due-date order. The task that takes the ringing one's row when
        // the rows move has an alarm of its own, which an answer given by
        // row would reach.
        setRows({task(u"Earlier"_s, u"18.12.2026"_s, u"10:00:00"_s, false, u"10.12.2026"_s),
                 task(u"Ring"_s, u"17.12.2026"_s, u"10:20:00"_s, false, u"20.12.2026"_s),
                 task(u"Later"_s, u"19.12.2026"_s, u"10:00:00"_s, false, u"24.12.2026"_s)});
        m_answers = {answer};
        QList<TaskRow> rowsWhileOpen;
        QStringList scheduleWhileOpen;
        m_whileOpen = [&] {
            const TaskModel &tasks = *Form1()->Tasks;
            if (taskRemoved) {
                QVERIFY(Core().DeleteTask(AlarmBox()->HandOver.AlarmTask));
            } else {
                // "Ring" goes from the second row to the third.
                QVERIFY(Core().DeleteTask(tasks.id(2)));
                TaskInput added;
                added.text = u"Added before"_s;
                added.due = QDate(2026, 12, 1);
                Core().AddTask(added);
            }
            rowsWhileOpen = tasks.rows();
            scheduleWhileOpen = schedule();
        };
        nextCheck();
        QCOMPARE(m_shown, QStringList{u"1:Ring"_s});
        QVERIFY(!AlarmBox()->isVisible());

        if (taskRemoved) {
            QCOMPARE(Form1()->Tasks->rows(), rowsWhileOpen);
            QCOMPARE(schedule(), scheduleWhileOpen);
            QCOMPARE(m_fixture.boxes.size(), 1);
            const MessageBoxes::Request &box = m_fixture.boxes.first();
            QCOMPARE(box.text, Texts::Builtin(TextId::TaskGone));
            QCOMPARE(box.caption, ProductName);
            QCOMPARE(box.icon, MessageBoxes::Icon::Information);
            QCOMPARE(box.parent, Form1());
            return;
        }
        QStringList seen;
        for (int i = 0; i < Form1()->Tasks->count(); ++i)
            seen << TextCodec::decode(Form1()->Tasks->row(i).Caption) << subText(i, TaskRow::AlarmDate)
                 << subText(i, TaskRow::AlarmTime);
        QCOMPARE(seen, rows);
        QCOMPARE(m_fixture.boxes.size(), 0);
    }
};

QTEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
