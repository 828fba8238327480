// Alarms through the main window: which rows the rebuild schedules and under
// which names, when the alarms fire and in what order, and how the answers in
// the alarm dialog, a tick, a delete and a fresh start bear on the schedule.
// The clock is set and the checks are run by hand; the dialog is answered
// from its own event loop as soon as it shows.
#include "settings/CurrentSettings.h"
#include "support/ProgramFolder.h"
#include "testlib/Windows.h"
#include "dialogs/Alarm.h"
#include "alarms/AlarmSchedule.h"
#include "alarms/Snooze.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "dialogs/Settings.h"
#include "dialogs/About.h"
#include "platform/Errors.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskFile.h"
#include "support/ErrorLog.h"
#include "i18n/Texts.h"
#include "tasks/TaskModel.h"
#include <QEvent>
#include <QFile>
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

QStringList schedule()
{
    QStringList items;
    for (const AlarmItem &item : Form1->Alarmy->Alarms())
        items << item.Name + u'@' + item.Time.toString(Qt::ISODate);
    return items;
}

QString subText(int row, TaskRow::SubText which) { return TextCodec::decode(Form1->Tasks->row(row).SubItems.at(which)); }

enum class Answer { Confirm, Snooze, Close };
}
Q_DECLARE_METATYPE(TaskRow)
Q_DECLARE_METATYPE(Answer)

class TestAlarms : public QObject {
    Q_OBJECT

    // A Thursday morning; the alarms of most cases lie around it.
    const QDateTime m_now{QDate(2026, 12, 17), QTime(10, 23, 0)};

    TestWindows::ProgramFixture m_fixture;

    // What the alarm dialog showed, "row:text" per showing, and how it was
    // answered; answers are taken in order, Confirm when none is left.
    QStringList m_shown;
    QList<Answer> m_answers;
    QString m_snoozeAmount = u"5"_s;

    void setRows(const QList<TaskRow> &rows)
    {
        Form1->Tasks->replaceAll(rows);
        Form1->RebuildAlarms();
    }

    // The next check comes a second after the one before, as the poll has it.
    void nextCheck(qint64 ms = 1000)
    {
        m_fixture.clock.advance(ms);
        Form1->Alarmy->Check();
    }

    // Runs a check at the given time of today.
    void checkAt(const QTime &time)
    {
        m_fixture.clock.set(QDateTime(m_now.date(), time).addMSecs(-1000));
        nextCheck();
    }

    void answer()
    {
        const Answer a = m_answers.isEmpty() ? Answer::Confirm : m_answers.takeFirst();
        switch (a) {
        case Answer::Confirm:
            AlarmBox->PotvrdBtn->click();
            break;
        case Answer::Snooze:
            AlarmBox->Edit1->setText(m_snoozeAmount);
            AlarmBox->PosunBtn->click();
            break;
        case Answer::Close:
            AlarmBox->Edit1->setText(m_snoozeAmount);
            AlarmBox->close();
            break;
        }
    }

    void deleteRow(int row)
    {
        TestWindows::selectRow(row);
        QTimer::singleShot(0, DelBox, [] { DelBox->OKBtn->click(); });
        Form1->MenuDelClick();
        QVERIFY(!DelBox->isVisible());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == AlarmBox && event->type() == QEvent::Show) {
            m_shown << QString::number(AlarmBox->HandOver.AlarmRow) + u':' + AlarmBox->HandOver.AlarmText;
            QTimer::singleShot(0, AlarmBox, [this] { answer(); });
        }
        return QObject::eventFilter(watched, event);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // The offscreen platform cannot raise windows and says so at every showing.
        TestWindows::quietOffscreenNotes();
        Settings.AlarmSound = false;

        Form1 = new TForm1;
        Form1->FormCreate();
        CreateDialogs();
        AlarmBox->installEventFilter(this);
        Settings.AlarmSound = false;
    }

    void cleanupTestCase()
    {
        DestroyWindows();
    }

    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.clock.set(m_now);
        m_shown.clear();
        m_answers.clear();
        m_snoozeAmount = u"5"_s;
        m_fixture.boxes.clear();
        m_fixture.whileBoxOpen = {};
    }

    void cleanup()
    {
        if (AlarmBox->isVisible())
            AlarmBox->done(QDialog::Rejected);
        m_fixture.clock.reset();
    }

    void rebuildSchedulesUndoneRowsWithAnAlarm_data()
    {
        QTest::addColumn<QList<TaskRow>>("rows");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing to schedule") << QList<TaskRow>{task(u"a"_s), task(u"b"_s, {}, {}, true)} << QStringList{};
        QTest::newRow("names are row indexes")
            << QList<TaskRow>{task(u"a"_s), task(u"b"_s), task(u"c"_s, u"17.12.2026"_s, u"11:00:00"_s),
                              task(u"d"_s, u"18.12.2026"_s, u"09:15:30"_s)}
            << QStringList{u"2@2026-12-17T11:00:00"_s, u"3@2026-12-18T09:15:30"_s};
        QTest::newRow("done rows skipped")
            << QList<TaskRow>{task(u"a"_s, u"17.12.2026"_s, u"11:00:00"_s, true), task(u"b"_s, u"17.12.2026"_s, u"12:00:00"_s),
                              task(u"c"_s, u"18.12.2026"_s, u"09:30:00"_s, true)}
            << QStringList{u"1@2026-12-17T12:00:00"_s};
        QTest::newRow("done row's texts not even read")
            << QList<TaskRow>{task(u"a"_s, u"soon"_s, u"later"_s, true)} << QStringList{};
        QTest::newRow("time without a date is no alarm") << QList<TaskRow>{task(u"a"_s, {}, u"11:00:00"_s)} << QStringList{};
        QTest::newRow("date without a time is its midnight")
            << QList<TaskRow>{task(u"a"_s, u"18.12.2026"_s, {})} << QStringList{u"0@2026-12-18T00:00:00"_s};
        QTest::newRow("texts written under another region's settings")
            << QList<TaskRow>{task(u"a"_s, u"12/18/2026"_s, u"9:00:00 PM"_s)} << QStringList{u"0@2026-12-18T21:00:00"_s};
        QTest::newRow("short fields read")
            << QList<TaskRow>{task(u"a"_s, u"1.2.2027"_s, u"7:05"_s)} << QStringList{u"0@2027-02-01T07:05:00"_s};
        QTest::newRow("past alarm moved up to the rebuild")
            << QList<TaskRow>{task(u"a"_s, u"16.12.2026"_s, u"08:00:00"_s), task(u"b"_s, u"17.12.2026"_s, u"10:30:00"_s)}
            << QStringList{u"0@2026-12-17T10:23:00"_s, u"1@2026-12-17T10:30:00"_s};
    }

    void rebuildSchedulesUndoneRowsWithAnAlarm()
    {
        QFETCH(QList<TaskRow>, rows);
        QFETCH(QStringList, expected);
        setRows(rows);
        QCOMPARE(schedule(), expected);
        QVERIFY(Form1->Alarmy->Active());
        // No alarm, no poll: an idle program does not wake up for nothing.
        QCOMPARE(Form1->Alarmy->timerRunning(), !expected.isEmpty());
        // A second rebuild replaces the schedule rather than adding to it.
        Form1->RebuildAlarms();
        QCOMPARE(schedule(), expected);
    }

    // A start with one alarm that does not read: that row alone is left out,
    // every other alarm rings. The row gets one line in the error log however
    // often the schedule is rebuilt, and the person is told once.
    void unreadableAlarmIsLeftOut_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("no such day") << u"31.02.2027"_s << u"09:00:00"_s;
        QTest::newRow("no such time") << u"18.12.2026"_s << u"25:61:00"_s;
        QTest::newRow("date read two ways") << u"03/04/2027"_s << u"09:00:00"_s;
    }

    void unreadableAlarmIsLeftOut()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        const QString logPath = ProgramFolder() + ErrorLog::FileName;
        QFile::remove(logPath);
        TestSupport::writeFile(ProgramFolder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"due"_s, u"17.12.2026"_s, u"10:00:00"_s), task(u"broken"_s, date, time),
                                                    task(u"after"_s, u"17.12.2026"_s, u"10:00:00"_s)}));
        DestroyWindows();
        Form1 = new TForm1;
        Form1->FormCreate();
        Settings.AlarmSound = false;   // the start read it from the settings file
        CreateDialogs();
        AlarmBox->installEventFilter(this);
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:00"_s, u"2@2026-12-17T10:23:00"_s}));
        QVERIFY(Form1->Alarmy->Active());

        Form1->show();
        QTRY_COMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::UnreadableDates).arg(1));
        Form1->RebuildAlarms();
        nextCheck();
        QCOMPARE(m_shown, (QStringList{u"2:after"_s, u"0:due"_s}));
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture.boxes.size(), 1);
        const QByteArray log = TestSupport::readFile(logPath);
        QVERIFY2(log.count("\r\n") == 1, log.constData());
        QVERIFY2(log.contains(QStringLiteral("EConvertError - Dates that do not read in the task \"broken\": alarm '%1 %2'")
                                  .arg(date, time).toUtf8()),
                 log.constData());
        Form1->hide();
    }

    // What a start tells of the dates that do not read: a line per undone
    // row (a done task shows no colour and rings no alarm), the count of
    // dates in one box; a row that turns up later gets its line, no box.
    void unreadableDatesAreToldOnce()
    {
        const QString logPath = ProgramFolder() + ErrorLog::FileName;
        QFile::remove(logPath);
        TestSupport::writeFile(ProgramFolder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"fine"_s, u"18.12.2026"_s, u"09:00:00"_s, false, u"2026-12-20"_s),
                                                    task(u"bad due"_s, {}, {}, false, u"31.02.2026"_s),
                                                    task(u"same bad due"_s, {}, {}, false, u"31.02.2026"_s),
                                                    task(u"both"_s, u"32.12.2026"_s, u"09:00:00"_s, false, u"2026-02-31"_s),
                                                    task(u"done"_s, u"32.12.2026"_s, u"09:00:00"_s, true, u"31.02.2026"_s)}));
        DestroyWindows();
        Form1 = new TForm1;
        Form1->FormCreate();
        CreateDialogs();
        AlarmBox->installEventFilter(this);
        Form1->show();
        QTRY_COMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::UnreadableDates).arg(4));
        QCOMPARE(m_fixture.boxes.first().icon, MessageBoxes::Icon::Information);
        const QStringList expected{
            u"Dates that do not read in the task \"bad due\": due date '31.02.2026'"_s,
            u"Dates that do not read in the task \"same bad due\": due date '31.02.2026'"_s,
            u"Dates that do not read in the task \"both\": due date '2026-02-31'; alarm '32.12.2026 09:00:00'"_s,
        };
        const auto loggedMessages = [&] {
            QStringList messages;
            for (const QString &line : QString::fromUtf8(TestSupport::readFile(logPath)).split(u"\r\n"_s, Qt::SkipEmptyParts))
                messages << line.section(u" : EConvertError - "_s, 1);
            messages.sort();
            return messages;
        };
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(loggedMessages(), sorted);

        Form1->Tasks->appendRow(task(u"later"_s, u"1.1.20277"_s, u"09:00:00"_s));
        Form1->RebuildAlarms();
        Form1->RebuildAlarms();
        sorted << u"Dates that do not read in the task \"later\": alarm '1.1.20277 09:00:00'"_s;
        sorted.sort();
        QCOMPARE(loggedMessages(), sorted);
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture.boxes.size(), 1);
        // Sorted as undated, the rows that do not read come first.
        QCOMPARE(schedule(), QStringList{u"4@2026-12-18T09:00:00"_s});
        Form1->hide();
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
        DestroyWindows();
        Form1 = new TForm1;
        Form1->FormCreate();
        CreateDialogs();
        AlarmBox->installEventFilter(this);
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:00"_s, u"2@2026-12-17T11:00:00"_s}));

        m_fixture.clock.advance(600);   // the other windows are being created
        Form1->show();
        // The first show rebuilt the schedule, so its pacing starts again there.
        nextCheck(900);
        QCOMPARE(m_shown, QStringList{});
        nextCheck(100);
        QCOMPARE(m_shown, QStringList{u"0:Missed"_s});
        QCOMPARE(schedule(), QStringList{u"2@2026-12-17T11:00:00"_s});
        Form1->hide();
    }

    void alarmsDueTogetherFireOneAfterAnother()
    {
        setRows({task(u"First row"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"No alarm"_s),
                 task(u"Third row"_s, u"17.12.2026"_s, u"10:21:00"_s)});
        // While the first dialog is open, time passes and the poll goes on;
        // no second dialog comes over it. (Queued before the answer, so it
        // runs first in the dialog's loop.)
        bool checkedWhileOpen = false;
        QTimer::singleShot(0, AlarmBox, [&] {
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
        QVERIFY(!Form1->Alarmy->timerRunning());
    }

    void doneFlagCountsAsOfTheLastRebuild_data()
    {
        QTest::addColumn<bool>("doneAtRebuild");
        QTest::addColumn<bool>("rebuildAfterTick");
        QTest::addColumn<bool>("fires");
        QTest::newRow("ticked after the rebuild: still fires") << false << false << true;
        QTest::newRow("ticked, then rebuilt: quiet") << false << true << false;
        QTest::newRow("unticked after the rebuild: quiet") << true << false << false;
        QTest::newRow("unticked, then rebuilt: fires at once") << true << true << true;
    }

    void doneFlagCountsAsOfTheLastRebuild()
    {
        QFETCH(bool, doneAtRebuild);
        QFETCH(bool, rebuildAfterTick);
        QFETCH(bool, fires);
        setRows({task(u"Pay"_s, u"17.12.2026"_s, u"10:00:00"_s, doneAtRebuild), task(u"Later"_s, u"18.12.2026"_s, u"10:00:00"_s)});
        QVERIFY(Form1->Tasks->setData(Form1->Tasks->index(0, 0), doneAtRebuild ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(Form1->Tasks->row(0).Checked, !doneAtRebuild);
        if (rebuildAfterTick)
            Form1->RebuildAlarms();
        nextCheck();
        QCOMPARE(m_shown, fires ? QStringList{u"0:Pay"_s} : QStringList{});
        QCOMPARE(Form1->Tasks->row(0).Checked, !doneAtRebuild);   // an alarm never ticks or unticks
    }

    void deleteKeepsEachAlarmWithItsTask_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("row above both alarms") << 0 << QStringList{u"0:Call"_s, u"1:Pay"_s};
        QTest::newRow("row of the first alarm") << 1 << QStringList{u"1:Pay"_s};
        QTest::newRow("row below the first alarm") << 2 << QStringList{u"1:Call"_s};
    }

    void deleteKeepsEachAlarmWithItsTask()
    {
        QFETCH(int, deleted);
        QFETCH(QStringList, fired);
        setRows({task(u"Buy"_s, {}, {}, false, u"10.12.2026"_s), task(u"Call"_s, u"17.12.2026"_s, u"10:30:00"_s),
                 task(u"Pay"_s, u"17.12.2026"_s, u"10:45:00"_s)});
        deleteRow(deleted);
        QCOMPARE(Form1->Tasks->count(), 2);
        checkAt(QTime(10, 30));
        checkAt(QTime(10, 45));
        QCOMPARE(m_shown, fired);
        QCOMPARE(m_fixture.boxes.size(), 0);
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
            QTimer::singleShot(0, NewBox, [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
                NewBox->Edit1->setPlainText(u"Edited"_s);
                NewBox->OKBtn->click();
            });
            Form1->EditSelectedTask();
        } else if (window == u"delete"_s) {
            TestWindows::selectRow(0);
            QTimer::singleShot(0, DelBox, [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
                DelBox->OKBtn->click();
            });
            Form1->MenuDelClick();
        } else {
            Form1->ListView1->clearSelection();
            m_fixture.whileBoxOpen = [&] {
                nextCheck();
                rang = !m_shown.isEmpty();
            };
            Form1->MenuDelClick();   // nothing selected: the message box
            QCOMPARE(m_fixture.boxes.size(), 1);
        }
        QVERIFY(rang);
        QCOMPARE(m_shown, QStringList{u"1:Ring"_s});
        QVERIFY(!NewBox->isVisible() && !DelBox->isVisible() && !AlarmBox->isVisible());
        QStringList seen;
        for (int i = 0; i < Form1->Tasks->count(); ++i)
            seen << TextCodec::decode(Form1->Tasks->row(i).Caption) << subText(i, TaskRow::AlarmDate)
                 << subText(i, TaskRow::AlarmTime);
        QCOMPARE(seen, rows);
    }

    void snoozedAlarmFiresAgainAtItsNewMoment()
    {
        setRows({task(u"Upper"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"Lower"_s, u"17.12.2026"_s, u"10:21:00"_s)});
        m_fixture.clock.set(QDateTime(m_now.date(), QTime(10, 23, 41)));
        m_answers = {Answer::Snooze, Answer::Confirm, Answer::Confirm};
        nextCheck();   // 10:23:42
        // The snooze rebuilt the schedule: the other due alarm waits for the next check.
        QCOMPARE(m_shown, QStringList{u"1:Lower"_s});
        QCOMPARE(subText(1, TaskRow::AlarmDate), u"17.12.2026"_s);
        QCOMPARE(subText(1, TaskRow::AlarmTime), u"10:28:00"_s);
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:42"_s, u"1@2026-12-17T10:28:00"_s}));

        nextCheck();
        QCOMPARE(m_shown, (QStringList{u"1:Lower"_s, u"0:Upper"_s}));

        checkAt(QTime(10, 27, 59));
        QCOMPARE(m_shown.size(), 2);
        nextCheck();   // 10:28:00
        QCOMPARE(m_shown, (QStringList{u"1:Lower"_s, u"0:Upper"_s, u"1:Lower"_s}));
        QVERIFY(schedule().isEmpty());
    }

    void snoozeByNothingFiresAgainAtTheNextCheck_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("zero") << u"0"_s;
        QTest::newRow("negative") << u"-3"_s;
    }

    void snoozeByNothingFiresAgainAtTheNextCheck()
    {
        QFETCH(QString, amount);
        setRows({task(u"Again"_s, u"17.12.2026"_s, u"10:20:00"_s)});
        m_snoozeAmount = amount;
        m_answers = {Answer::Snooze, Answer::Confirm};
        nextCheck();
        QCOMPARE(m_shown, QStringList{u"0:Again"_s});
        nextCheck();
        QCOMPARE(m_shown, (QStringList{u"0:Again"_s, u"0:Again"_s}));
        QCOMPARE(subText(0, TaskRow::AlarmDate), QString());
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

        const TaskRow &row = Form1->Tasks->row(0);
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
            QVERIFY(!Form1->Alarmy->timerRunning());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmDate), QByteArray());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmTime), QByteArray());
            QCOMPARE(row.ImageIndex, qint32(TaskRow::NoAlarm));
        }

        Form1->RebuildAlarms();
        nextCheck(5 * 60 * 1000);
        QCOMPARE(m_shown.size(), comesBack ? 2 : 1);
    }
};

QTEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
