// The alarms as the core object keeps them, with no window: which tasks the
// rebuild schedules and when, an alarm coming due, and the answers to it —
// confirm and snooze — reaching the task they were given for by its id. The
// clock is set and the checks are run by hand, as the poll would run them;
// an alarm is answered from within its signal, as the alarm dialog answers
// from within its own event loop.
#include "core/Organizer.h"
#include "alarms/AlarmSchedule.h"
#include "alarms/Snooze.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "support/ErrorLog.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Alarm rows first: most rows here have an alarm and few a due date.
TaskRow task(const QString &text, const QString &alarmDate = {}, const QString &alarmTime = {}, bool done = false,
             const QString &termin = {})
{
    return TestSupport::task(text, termin, alarmDate, alarmTime, done);
}

enum class Answer { Confirm, Snooze };
}
Q_DECLARE_METATYPE(TaskRow)
Q_DECLARE_METATYPE(Answer)

class TestOrganizerAlarms : public QObject {
    Q_OBJECT

    FakeClock m_clock;

    // A Thursday morning; the alarms of most cases lie around it.
    const QDateTime m_now{QDate(2026, 12, 17), QTime(10, 23, 0)};

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Organizer> m_core;

    // What came due, "row:text" with the row where the task stood then, and
    // how each is answered: in order, Confirm when none is left.
    QStringList m_due;
    QList<Answer> m_answers;
    QString m_snoozeAmount = u"5"_s;
    // Runs once, as the next alarm comes due and before it is answered.
    std::function<void(TaskId)> m_whileDue;

    TaskModel &tasks() { return m_core->Tasks(); }
    QString folder() const { return m_dir->path() + u'/'; }
    QString text(int row) { return TextCodec::decode(tasks().row(row).Caption); }
    QString subText(int row, TaskRow::SubText which) { return TextCodec::decode(tasks().row(row).SubItems.at(which)); }

    // Each item as "row@moment", the row being where the task it names
    // stands now: a name that is not a task's id shows as -1.
    QStringList schedule() const
    {
        QStringList items;
        for (const AlarmItem &item : m_core->Alarms().Alarms())
            items << QString::number(m_core->Tasks().indexOf(item.Name.toULongLong())) + u'@'
                         + item.Time.toLocalTime().toString(Qt::ISODate);
        return items;
    }

    // The start on the data file in the folder: read, put in order and
    // scheduled, as the main window's start-up does.
    void start()
    {
        QCOMPARE(m_core->LoadTasks(), TaskFile::LoadResult::Loaded);
        m_core->SortRows();
        m_core->RebuildAlarms();
    }

    void setRows(const QList<TaskRow> &rows)
    {
        tasks().replaceAll(rows);
        m_core->RebuildAlarms();
    }

    // The next check comes a second after the one before, as the poll has it.
    void nextCheck(qint64 ms = 1000)
    {
        m_clock.advance(ms);
        m_core->Alarms().Check();
    }

    // Runs a check at the given time of today.
    void checkAt(const QTime &time)
    {
        m_clock.set(QDateTime(m_now.date(), time).addMSecs(-1000));
        nextCheck();
    }

    QDateTime snoozeMoment() const { return Snooze::NewMoment(Clock::now(), m_snoozeAmount, Snooze::Minutes); }

    void answer(TaskId id)
    {
        const int row = tasks().indexOf(id);
        m_due << QString::number(row) + u':' + (row >= 0 ? text(row) : QString());
        if (m_whileDue)
            std::exchange(m_whileDue, {})(id);
        const Answer a = m_answers.isEmpty() ? Answer::Confirm : m_answers.takeFirst();
        const bool answered = a == Answer::Confirm ? m_core->ConfirmAlarm(id) : m_core->SnoozeAlarm(id, snoozeMoment());
        if (!answered)
            m_due.last() += u" (gone)"_s;
    }

    QString errorLog() const { return QString::fromUtf8(TestSupport::readFile(folder() + ErrorLog::FileName)); }

private slots:
    void initTestCase() { DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"}); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_clock.set(m_now);
        m_due.clear();
        m_answers.clear();
        m_snoozeAmount = u"5"_s;
        m_whileDue = {};
        // A core object on the test's own folder, as the program makes it.
        m_core = std::make_unique<Organizer>(folder());
        connect(m_core.get(), &Organizer::alarmDue, this, &TestOrganizerAlarms::answer);
    }

    void cleanup()
    {
        m_core.reset();
        m_dir.reset();
        m_clock.reset();
    }

    void rebuildSchedulesUndoneRowsWithAnAlarm_data()
    {
        QTest::addColumn<QList<TaskRow>>("rows");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing to schedule") << QList<TaskRow>{task(u"a"_s), task(u"b"_s, {}, {}, true)} << QStringList{};
        QTest::newRow("names are the tasks' ids")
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
        // Ids that are not row indexes, so that a schedule named by rows shows.
        tasks().replaceAll({task(u"before"_s)});
        setRows(rows);
        QCOMPARE(schedule(), expected);
        QVERIFY(m_core->Alarms().Active());
        // No alarm, no poll: an idle program does not wake up for nothing.
        QCOMPARE(m_core->Alarms().timerRunning(), !expected.isEmpty());
        // A second rebuild replaces the schedule rather than adding to it.
        m_core->RebuildAlarms();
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
        TestSupport::writeFile(folder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"due"_s, u"17.12.2026"_s, u"10:00:00"_s), task(u"broken"_s, date, time),
                                                    task(u"after"_s, u"17.12.2026"_s, u"10:00:00"_s)}));
        QSignalSpy told(m_core.get(), &Organizer::datesUnreadable);
        start();
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:00"_s, u"2@2026-12-17T10:23:00"_s}));
        QVERIFY(m_core->Alarms().Active());

        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), Texts::Builtin(TextId::UnreadableDates).arg(1));
        m_core->RebuildAlarms();
        nextCheck();
        QCOMPARE(m_due, (QStringList{u"2:after"_s, u"0:due"_s}));
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 1);
        const QString log = errorLog();
        QVERIFY2(log.count(u"\r\n"_s) == 1, qPrintable(log));
        QVERIFY2(log.contains(u"EConvertError - Dates that do not read in the task \"broken\": alarm '%1 %2'"_s.arg(date, time)),
                 qPrintable(log));
    }

    // What a start tells of the dates that do not read: a line per undone
    // row (a done task shows no colour and rings no alarm), the count of
    // dates told once; a row that turns up later gets its line, no telling.
    void unreadableDatesAreToldOnce()
    {
        TestSupport::writeFile(folder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"fine"_s, u"18.12.2026"_s, u"09:00:00"_s, false, u"2026-12-20"_s),
                                                    task(u"bad due"_s, {}, {}, false, u"31.02.2026"_s),
                                                    task(u"same bad due"_s, {}, {}, false, u"31.02.2026"_s),
                                                    task(u"both"_s, u"32.12.2026"_s, u"09:00:00"_s, false, u"2026-02-31"_s),
                                                    task(u"done"_s, u"32.12.2026"_s, u"09:00:00"_s, true, u"31.02.2026"_s)}));
        QSignalSpy told(m_core.get(), &Organizer::datesUnreadable);
        start();
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), Texts::Builtin(TextId::UnreadableDates).arg(4));
        const auto loggedMessages = [&] {
            QStringList messages;
            for (const QString &line : errorLog().split(u"\r\n"_s, Qt::SkipEmptyParts))
                messages << line.section(u" : EConvertError - "_s, 1);
            messages.sort();
            return messages;
        };
        QStringList expected{
            u"Dates that do not read in the task \"bad due\": due date '31.02.2026'"_s,
            u"Dates that do not read in the task \"same bad due\": due date '31.02.2026'"_s,
            u"Dates that do not read in the task \"both\": due date '2026-02-31'; alarm '32.12.2026 09:00:00'"_s,
        };
        expected.sort();
        QCOMPARE(loggedMessages(), expected);

        tasks().appendRow(task(u"later"_s, u"1.1.20277"_s, u"09:00:00"_s));
        m_core->RebuildAlarms();
        m_core->RebuildAlarms();
        expected << u"Dates that do not read in the task \"later\": alarm '1.1.20277 09:00:00'"_s;
        expected.sort();
        QCOMPARE(loggedMessages(), expected);
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 1);
        // Sorted as undated, the rows that do not read come first.
        QCOMPARE(schedule(), QStringList{u"4@2026-12-18T09:00:00"_s});
    }

    // The alarm passed a minute before the start; a done task's passed
    // alarm stays quiet, a later one waits for its moment.
    void aStartRingsTheAlarmItMissed()
    {
        TestSupport::writeFile(folder() + TaskFile::FileName,
                               TaskFile::Serialize({task(u"Missed"_s, u"17.12.2026"_s, u"10:22:00"_s),
                                                    task(u"Done"_s, u"17.12.2026"_s, u"09:00:00"_s, true),
                                                    task(u"Later"_s, u"17.12.2026"_s, u"11:00:00"_s)}));
        start();
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:00"_s, u"2@2026-12-17T11:00:00"_s}));
        // Never sooner than a second after the rebuild. The test clock's
        // monotonic time runs on with the machine's between the calls, so
        // the early check leaves it room.
        nextCheck(500);
        QCOMPARE(m_due, QStringList{});
        nextCheck(500);
        QCOMPARE(m_due, QStringList{u"0:Missed"_s});
        QCOMPARE(schedule(), QStringList{u"2@2026-12-17T11:00:00"_s});
    }

    void alarmsDueTogetherComeDueLastRowFirst()
    {
        setRows({task(u"First row"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"No alarm"_s),
                 task(u"Third row"_s, u"17.12.2026"_s, u"10:21:00"_s)});
        nextCheck();
        QCOMPARE(m_due, (QStringList{u"2:Third row"_s, u"0:First row"_s}));
        QCOMPARE(subText(2, TaskRow::AlarmDate), QString());
        QCOMPARE(subText(0, TaskRow::AlarmDate), QString());
        QVERIFY(schedule().isEmpty());
        QVERIFY(!m_core->Alarms().timerRunning());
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
        QVERIFY(m_core->SetDone(tasks().id(0), !doneAtRebuild));
        QCOMPARE(tasks().row(0).Checked, !doneAtRebuild);
        if (rebuildAfterTick)
            m_core->RebuildAlarms();
        nextCheck();
        QCOMPARE(m_due, fires ? QStringList{u"0:Pay"_s} : QStringList{});
        QCOMPARE(tasks().row(0).Checked, !doneAtRebuild);   // an alarm never ticks or unticks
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
        QVERIFY(m_core->DeleteTask(tasks().id(deleted)));
        QCOMPARE(tasks().count(), 2);
        checkAt(QTime(10, 30));
        checkAt(QTime(10, 45));
        QCOMPARE(m_due, fired);
    }

    // A row taken out without a rebuild leaves its alarm in the schedule:
    // it comes due for no task, and no other task is given it.
    void anAlarmWhoseTaskIsGoneStaysQuiet()
    {
        setRows({task(u"Gone"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"Stays"_s, u"18.12.2026"_s, u"10:00:00"_s)});
        QSignalSpy due(m_core.get(), &Organizer::alarmDue);
        tasks().removeTask(0);
        nextCheck();
        QCOMPARE(due.size(), 0);
        QCOMPARE(subText(0, TaskRow::AlarmTime), u"10:00:00"_s);
        QCOMPARE(schedule(), QStringList{u"0@2026-12-18T10:00:00"_s});
    }

    // The list changing while an alarm is shown rebuilds the schedule, which
    // puts the shown alarm back; once confirmed it must not ring again.
    void aConfirmedAlarmStaysQuietAfterARebuildWhileItWasShown()
    {
        setRows({task(u"Call"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"Later"_s, u"18.12.2026"_s, u"10:00:00"_s)});
        m_answers = {Answer::Confirm};
        m_whileDue = [this](TaskId) { m_core->AddTask({u"added meanwhile"_s, {}, {}, {}}); };
        nextCheck();
        QCOMPARE(m_due, QStringList{u"0:Call"_s});
        nextCheck();
        nextCheck();
        QCOMPARE(m_due, QStringList{u"0:Call"_s});
    }

    void answerDecidesWhetherTheAlarmComesBack_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("confirm") << Answer::Confirm;
        QTest::newRow("snooze") << Answer::Snooze;
    }

    // Either answer changes the alarm alone; a confirmed alarm is gone for
    // good, a snoozed one comes back at its new moment.
    void answerDecidesWhetherTheAlarmComesBack()
    {
        QFETCH(Answer, answer);
        const TaskRow before = task(u"Pay <b>rent</b>"_s, u"17.12.2026"_s, u"10:20:00"_s, false, u"20.12.2026"_s);
        setRows({before, task(u"Other"_s, u"18.12.2026"_s, u"10:00:00"_s)});
        const TaskRow other = tasks().row(1);
        m_answers = {answer};
        nextCheck();
        QCOMPARE(m_due, QStringList{u"0:Pay <b>rent</b>"_s});
        const QDateTime answered = Clock::now();

        const TaskRow &row = tasks().row(0);
        QCOMPARE(row.Caption, before.Caption);
        QCOMPARE(row.Checked, before.Checked);
        QCOMPARE(row.SubItems.at(TaskRow::Termin), before.SubItems.at(TaskRow::Termin));
        QCOMPARE(tasks().row(1), other);
        if (answer == Answer::Snooze) {
            // By the amount, from the present minute; the schedule is rebuilt.
            const QDateTime moment = Snooze::NewMoment(answered, m_snoozeAmount, Snooze::Minutes);
            QCOMPARE(subText(0, TaskRow::AlarmDate), u"17.12.2026"_s);
            QCOMPARE(subText(0, TaskRow::AlarmTime), moment.time().toString(u"HH:mm:ss"_s));
            QCOMPARE(row.ImageIndex, qint32(TaskRow::BellYellow));
            QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:28:00"_s, u"1@2026-12-18T10:00:00"_s}));
        } else {
            // No rebuild: the fired alarm is gone from the schedule as it fired.
            QCOMPARE(schedule(), QStringList{u"1@2026-12-18T10:00:00"_s});
            QCOMPARE(row.SubItems.at(TaskRow::AlarmDate), QByteArray());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmTime), QByteArray());
            QCOMPARE(row.ImageIndex, qint32(TaskRow::NoAlarm));
        }

        m_core->RebuildAlarms();
        nextCheck(5 * 60 * 1000);
        QCOMPARE(m_due.size(), answer == Answer::Snooze ? 2 : 1);
    }

    void snoozedAlarmFiresAgainAtItsNewMoment()
    {
        setRows({task(u"Upper"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"Lower"_s, u"17.12.2026"_s, u"10:21:00"_s)});
        m_clock.set(QDateTime(m_now.date(), QTime(10, 23, 41)));
        m_answers = {Answer::Snooze, Answer::Confirm, Answer::Confirm};
        nextCheck();   // 10:23:42
        // The snooze rebuilt the schedule: the other due alarm waits for the next check.
        QCOMPARE(m_due, QStringList{u"1:Lower"_s});
        QCOMPARE(subText(1, TaskRow::AlarmDate), u"17.12.2026"_s);
        QCOMPARE(subText(1, TaskRow::AlarmTime), u"10:28:00"_s);
        QCOMPARE(schedule(), (QStringList{u"0@2026-12-17T10:23:42"_s, u"1@2026-12-17T10:28:00"_s}));

        nextCheck();
        QCOMPARE(m_due, (QStringList{u"1:Lower"_s, u"0:Upper"_s}));

        checkAt(QTime(10, 27, 59));
        QCOMPARE(m_due.size(), 2);
        nextCheck();   // 10:28:00
        QCOMPARE(m_due, (QStringList{u"1:Lower"_s, u"0:Upper"_s, u"1:Lower"_s}));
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
        QCOMPARE(m_due, QStringList{u"0:Again"_s});
        nextCheck();
        QCOMPARE(m_due, (QStringList{u"0:Again"_s, u"0:Again"_s}));
        QCOMPARE(subText(0, TaskRow::AlarmDate), QString());
    }

    // While the alarm waits for its answer, the list changes under it: the
    // answer still reaches the task it came due for, wherever that now
    // stands, and no other.
    void theAnswerReachesItsTaskWhereverItMoved_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("confirm") << Answer::Confirm;
        QTest::newRow("snooze") << Answer::Snooze;
    }

    void theAnswerReachesItsTaskWhereverItMoved()
    {
        QFETCH(Answer, answer);
        setRows({task(u"Removed"_s, {}, {}, false, u"10.12.2026"_s), task(u"Ring"_s, u"17.12.2026"_s, u"10:20:00"_s, false, u"20.12.2026"_s),
                 task(u"Below"_s, u"18.12.2026"_s, u"10:00:00"_s, false, u"24.12.2026"_s)});
        m_answers = {answer};
        m_whileDue = [this](TaskId) {
            QVERIFY(m_core->DeleteTask(tasks().id(0)));
            TaskInput added;
            added.text = u"Added before"_s;
            added.due = QDate(2026, 12, 1);
            m_core->AddTask(added);
        };
        nextCheck();
        QCOMPARE(m_due, QStringList{u"1:Ring"_s});

        QStringList seen;
        for (int i = 0; i < tasks().count(); ++i)
            seen << text(i) + u'|' + subText(i, TaskRow::AlarmDate) + u'|' + subText(i, TaskRow::AlarmTime);
        const QString ring = answer == Answer::Snooze ? u"Ring|17.12.2026|10:28:00"_s : u"Ring||"_s;
        QCOMPARE(seen, (QStringList{u"Added before||"_s, ring, u"Below|18.12.2026|10:00:00"_s}));
    }

    // The task left the list before the answer: neither answer changes
    // anything, and a task added in its place is not taken for it.
    void anAnswerForAGoneTaskChangesNothing_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("confirm") << Answer::Confirm;
        QTest::newRow("snooze") << Answer::Snooze;
    }

    void anAnswerForAGoneTaskChangesNothing()
    {
        QFETCH(Answer, answer);
        setRows({task(u"Gone"_s, u"17.12.2026"_s, u"10:20:00"_s), task(u"Stays"_s, u"18.12.2026"_s, u"10:00:00"_s)});
        m_answers = {answer};
        TaskId gone = NoTask;
        m_whileDue = [&](TaskId id) {
            gone = id;
            QVERIFY(m_core->DeleteTask(id));
            TaskInput added;
            added.text = u"New"_s;
            added.alarmDate = QDate(2026, 12, 19);
            added.alarmTime = QTime(8, 0);
            m_core->AddTask(added);
        };
        nextCheck();
        QCOMPARE(m_due, QStringList{u"0:Gone (gone)"_s});
        const QList<TaskRow> rows = tasks().rows();
        const QStringList scheduled = schedule();
        QCOMPARE(scheduled, (QStringList{u"0@2026-12-18T10:00:00"_s, u"1@2026-12-19T08:00:00"_s}));

        // Asked again afterwards, and for no task at all: the same.
        for (TaskId id : {gone, NoTask}) {
            QCOMPARE(m_core->ConfirmAlarm(id), false);
            QCOMPARE(m_core->SnoozeAlarm(id, snoozeMoment()), false);
        }
        QCOMPARE(tasks().rows(), rows);
        QCOMPARE(schedule(), scheduled);
    }
};

QTEST_GUILESS_MAIN(TestOrganizerAlarms)
#include "tst_organizeralarms.moc"
