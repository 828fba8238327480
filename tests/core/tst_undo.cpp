// Taking back the person's steps in the core object: each delete, tick, edit
// and clearing of done tasks puts the rows back byte for byte, as the same
// tasks (ids and UIDs), in order, saved; the alarms of what comes back ring
// again, a passed one as missed, but never one the person already answered.
#include "core/Organizer.h"
#include "alarms/AlarmSchedule.h"
#include "platform/DateTexts.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
TaskRow task(const QString &text, const QString &termin = {}, const QString &alarmDate = {},
             const QString &alarmTime = {}, bool done = false)
{
    return TestSupport::task(text, termin, alarmDate, alarmTime, done);
}

TaskInput input(const QString &text, std::optional<QDate> due = {}, std::optional<QDate> alarmDate = {},
                QTime alarmTime = {})
{
    return {text, due, alarmDate, alarmTime};
}

QStringList texts(const TaskModel &tasks)
{
    QStringList out;
    for (int i = 0; i < tasks.count(); ++i)
        out << RowTexts::Text(tasks.row(i));
    return out;
}

QList<TaskId> ids(const TaskModel &tasks)
{
    QList<TaskId> out;
    for (int i = 0; i < tasks.count(); ++i)
        out << tasks.id(i);
    return out;
}

// A step taken on the fixture's list; `t` names its tasks by their text.
using Step = std::function<void(Organizer &, const std::function<TaskId(const QString &)> &t)>;
}
Q_DECLARE_METATYPE(Step)

class TestUndo : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    // A Thursday morning.
    const QDateTime m_now{QDate(2026, 12, 17), QTime(10, 23, 0)};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Organizer> m_core;
    // What came due, by text; each is answered by m_answer.
    QStringList m_due;
    std::function<void(TaskId)> m_answer;

    TaskModel &tasks() { return m_core->Tasks(); }
    QString folder() const { return m_dir->path() + u'/'; }
    TaskId byText(const QString &text)
    {
        const int i = texts(tasks()).indexOf(text);
        return i < 0 ? NoTask : tasks().id(i);
    }
    QString alarmOf(TaskId id)
    {
        const int i = tasks().indexOf(id);
        if (i < 0)
            return u"<gone>"_s;
        const TaskRow &row = tasks().row(i);
        return RowTexts::AlarmDateText(row) + u' ' + RowTexts::AlarmTimeText(row);
    }
    // The schedule as "text@moment".
    QStringList schedule()
    {
        QStringList out;
        for (const AlarmItem &item : m_core->Alarms().Alarms()) {
            const int i = tasks().indexOf(item.Name.toULongLong());
            out << (i < 0 ? u"<gone>"_s : RowTexts::Text(tasks().row(i))) + u'@' + item.Time.toLocalTime().toString(Qt::ISODate);
        }
        out.sort();
        return out;
    }
    void nextCheck(qint64 ms = 1000)
    {
        m_clock.advance(ms);
        m_core->Alarms().Check();
    }
    // The list the fixture starts with, loaded and put in order as at a start.
    void start(const QList<TaskRow> &rows)
    {
        TestSupport::writeFile(folder() + TaskFile::FileName, TaskFile::Serialize(rows));
        QCOMPARE(m_core->LoadTasks(), TaskFile::LoadResult::Loaded);
        m_core->SortRows();
        m_core->RebuildAlarms();
    }
    // The queued save has run and the file holds exactly the rows.
    void verifySaved()
    {
        QCoreApplication::processEvents();
        QCOMPARE(TestSupport::readFile(folder() + TaskFile::FileName), TaskFile::Serialize(tasks().rows()));
    }

private slots:
    void initTestCase() { DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"}); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_clock.set(m_now);
        m_due.clear();
        m_answer = [this](TaskId id) { QVERIFY(m_core->ConfirmAlarm(id)); };
        m_core = std::make_unique<Organizer>(folder());
        connect(m_core.get(), &Organizer::alarmDue, this, [this](TaskId id) {
            m_due << RowTexts::Text(tasks().row(tasks().indexOf(id)));
            m_answer(id);
        });
    }

    void cleanup()
    {
        m_core.reset();
        m_dir.reset();
        m_clock.reset();
    }

    // Each kind of step, from each way it is taken: the rows come back
    // exactly (texts, done mark, dates, alarm, bell), in their places, as the
    // same tasks with the same UIDs; the file holds them again.
    void undoPutsTheRowsBackExactly_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("delete") << Step([](Organizer &c, auto t) { QVERIFY(c.DeleteTask(t(u"alarm"_s))); })
                                << QStringList{u"undated"_s, u"done"_s, u"later"_s};
        QTest::newRow("tick") << Step([](Organizer &c, auto t) { QVERIFY(c.SetDone(t(u"alarm"_s), true)); })
                              << QStringList{u"undated"_s, u"alarm"_s, u"done"_s, u"later"_s};
        QTest::newRow("untick") << Step([](Organizer &c, auto t) { QVERIFY(c.SetDone(t(u"done"_s), false)); })
                                << QStringList{u"undated"_s, u"alarm"_s, u"done"_s, u"later"_s};
        QTest::newRow("tick in the list's check box") << Step([](Organizer &c, auto t) {
            TaskModel &m = c.Tasks();
            QVERIFY(m.setData(m.index(m.indexOf(t(u"alarm"_s)), TaskModel::ColTask), int(Qt::Checked), Qt::CheckStateRole));
        }) << QStringList{u"undated"_s, u"alarm"_s, u"done"_s, u"later"_s};
        QTest::newRow("edit in place") << Step([](Organizer &c, auto t) {
            TaskModel &m = c.Tasks();
            QVERIFY(m.setData(m.index(m.indexOf(t(u"later"_s)), TaskModel::ColTask), u"renamed"_s, Qt::EditRole));
        }) << QStringList{u"undated"_s, u"alarm"_s, u"done"_s, u"renamed"_s};
        QTest::newRow("edit, moving the task") << Step([](Organizer &c, auto t) {
            QVERIFY(c.EditTask(t(u"undated"_s), input(u"dated now"_s, QDate(2027, 1, 5), QDate(2027, 1, 5), QTime(7, 0))));
        }) << QStringList{u"alarm"_s, u"done"_s, u"later"_s, u"dated now"_s};
        QTest::newRow("edit clearing the alarm") << Step([](Organizer &c, auto t) {
            QVERIFY(c.EditTask(t(u"alarm"_s), input(u"alarm"_s, QDate(2026, 12, 18))));
        }) << QStringList{u"undated"_s, u"alarm"_s, u"done"_s, u"later"_s};
        QTest::newRow("clear done") << Step([](Organizer &c, auto) { QCOMPARE(c.ClearDone(), 1); })
                                    << QStringList{u"undated"_s, u"alarm"_s, u"later"_s};
    }

    void undoPutsTheRowsBackExactly()
    {
        QFETCH(Step, step);
        QFETCH(QStringList, after);
        // The done task's date is written as another region writes it: the
        // bytes come back as they were, not as this program would write them.
        start({task(u"later"_s, u"20.12.2026"_s), task(u"undated"_s),
               task(u"alarm"_s, u"18.12.2026"_s, u"18.12.2026"_s, u"08:00:00"_s),
               task(u"done"_s, u"12/19/2026"_s, u"19.12.2026"_s, u"9:00:00 PM"_s, true)});
        const QList<TaskRow> rows = tasks().rows();
        const QList<TaskId> before = ids(tasks());
        QHash<TaskId, QByteArray> uids;
        for (TaskId id : before)
            uids.insert(id, m_core->TaskUid(id));
        verifySaved();
        QVERIFY(!m_core->CanUndo());

        QSignalSpy history(m_core.get(), &Organizer::historyChanged);
        step(*m_core, [this](const QString &text) { return byText(text); });
        QCOMPARE(texts(tasks()), after);
        QVERIFY(m_core->CanUndo());
        QCOMPARE(history.size(), 1);
        verifySaved();

        QVERIFY(!m_core->Undo().isEmpty());
        QCOMPARE(tasks().rows(), rows);
        QCOMPARE(ids(tasks()), before);
        for (TaskId id : before)
            QCOMPARE(m_core->TaskUid(id), uids.value(id));
        QVERIFY(!m_core->CanUndo());
        QCOMPARE(history.size(), 2);
        QCOMPARE(schedule(), QStringList{u"alarm@2026-12-18T08:00:00"_s});
        verifySaved();
    }

    // Nothing to take back: nothing happens, however often asked.
    void undoWithNothingToUndo()
    {
        start({task(u"a"_s), task(u"b"_s, {}, {}, {}, true)});
        QSignalSpy revised(&tasks(), &TaskModel::revised);
        QVERIFY(m_core->Undo().isEmpty());
        QVERIFY(m_core->Undo().isEmpty());
        QCOMPARE(texts(tasks()), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(revised.size(), 0);
        // A step taken back is gone: no second undo of it.
        QVERIFY(m_core->DeleteTask(byText(u"a"_s)));
        QCOMPARE(m_core->Undo().size(), 1);
        QVERIFY(m_core->Undo().isEmpty());
        QCOMPARE(texts(tasks()), (QStringList{u"a"_s, u"b"_s}));
        // A tick that changes nothing, an edit that changes nothing: no step.
        QVERIFY(m_core->SetDone(byText(u"b"_s), true));
        QVERIFY(m_core->EditTask(byText(u"a"_s), input(u"a"_s)));
        QVERIFY(!m_core->CanUndo());
    }

    // The history holds the last 20 steps: the 21st drops the first, which
    // stays done when every other one is taken back.
    void theTwentyFirstStepDropsTheFirst()
    {
        QList<TaskRow> rows;
        for (int i = 0; i < 21; ++i)
            rows << task(u"t%1"_s.arg(i, 2, 10, QChar(u'0')));
        start(rows);
        for (int i = 0; i < 21; ++i)
            QVERIFY(m_core->DeleteTask(byText(u"t%1"_s.arg(i, 2, 10, QChar(u'0')))));
        QCOMPARE(tasks().count(), 0);
        int undone = 0;
        while (!m_core->Undo().isEmpty())
            ++undone;
        QCOMPARE(undone, UndoHistory::Depth);
        QCOMPARE(tasks().count(), 20);
        QCOMPARE(byText(u"t00"_s), NoTask);
        QVERIFY(byText(u"t01"_s) != NoTask);
        QVERIFY(byText(u"t20"_s) != NoTask);
    }

    // The rows were sorted and moved since the step: the undo acts on the
    // task it recorded, wherever it stands now, and leaves the rows in order.
    void undoAfterTheRowsMovedActsOnTheRightTask()
    {
        start({task(u"a"_s, u"10.01.2027"_s), task(u"b"_s, u"11.01.2027"_s), task(u"c"_s, u"12.01.2027"_s)});
        const TaskId b = byText(u"b"_s);
        QVERIFY(m_core->EditTask(b, input(u"b edited"_s, QDate(2027, 1, 11))));
        QVERIFY(m_core->SetDone(byText(u"c"_s), true));
        QVERIFY(m_core->DeleteTask(byText(u"a"_s)));
        // Not steps: new tasks that sort before and between the others.
        m_core->AddTask(input(u"first"_s, QDate(2027, 1, 1)));
        m_core->AddTask(input(u"between"_s, QDate(2027, 1, 11)));
        QCOMPARE(texts(tasks()), (QStringList{u"first"_s, u"b edited"_s, u"between"_s, u"c"_s}));

        QCOMPARE(m_core->Undo().size(), 1);   // the delete
        QCOMPARE(texts(tasks()), (QStringList{u"first"_s, u"a"_s, u"b edited"_s, u"between"_s, u"c"_s}));
        QCOMPARE(m_core->Undo().size(), 1);   // the tick
        QVERIFY(!tasks().row(tasks().indexOf(byText(u"c"_s))).Checked);
        QCOMPARE(m_core->Undo(), QList<TaskId>{b});   // the edit
        QCOMPARE(texts(tasks()), (QStringList{u"first"_s, u"a"_s, u"b"_s, u"between"_s, u"c"_s}));
        QCOMPARE(byText(u"b"_s), b);
    }

    // A task that left the list by a way that keeps no history: its step
    // brings nothing back and breaks nothing; a task already back is never
    // put in twice.
    void undoOfATaskNoLongerThere()
    {
        start({task(u"a"_s), task(u"b"_s)});
        const TaskId a = byText(u"a"_s);
        QVERIFY(m_core->SetDone(a, true));
        tasks().removeTask(tasks().indexOf(a));
        QVERIFY(m_core->Undo().isEmpty());
        QCOMPARE(texts(tasks()), QStringList{u"b"_s});
        QVERIFY(!m_core->CanUndo());

        const TaskId b = byText(u"b"_s);
        const TaskRow row = tasks().row(0);
        tasks().restoreTasks({{b, 0, row}});
        tasks().restoreTasks({{b, 1, row}, {b, 0, row}});
        QCOMPARE(texts(tasks()), QStringList{u"b"_s});
    }

    // Many done tasks among many others: one step, one undo, every row back
    // in its place.
    void clearDoneOfALongListIsOneStep()
    {
        QList<TaskRow> rows;
        for (int i = 0; i < 3000; ++i)
            rows << task(u"task %1"_s.arg(i), {}, {}, {}, i % 3 == 1 || i == 0 || i == 2999);
        start(rows);
        const QList<TaskRow> before = tasks().rows();
        const QList<TaskId> beforeIds = ids(tasks());
        QCOMPARE(m_core->DoneCount(), 1002);
        QCOMPARE(m_core->ClearDone(), 1002);
        QCOMPARE(tasks().count(), 1998);
        QCOMPARE(m_core->DoneCount(), 0);
        QCOMPARE(m_core->ClearDone(), 0);
        QCOMPARE(m_core->Undo().size(), 1002);
        QCOMPARE(tasks().rows(), before);
        QCOMPARE(ids(tasks()), beforeIds);
        QVERIFY(!m_core->CanUndo());
        verifySaved();
    }

    // An undone delete schedules the task's alarm again; one whose moment
    // passed while the task was away rings as a missed alarm does at a
    // start: at the check a second after the undo.
    void undoneDeleteRearmsTheAlarm_data()
    {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<QStringList>("scheduled");
        QTest::addColumn<QStringList>("due");
        QTest::newRow("still to come") << qint64(60'000) << QStringList{u"pay@2026-12-17T10:30:00"_s} << QStringList{};
        QTest::newRow("passed meanwhile") << qint64(10 * 60'000) << QStringList{u"pay@2026-12-17T10:33:00"_s}
                                          << QStringList{u"pay"_s};
    }

    void undoneDeleteRearmsTheAlarm()
    {
        QFETCH(qint64, awayMs);
        QFETCH(QStringList, scheduled);
        QFETCH(QStringList, due);
        start({task(u"pay"_s, {}, u"17.12.2026"_s, u"10:30:00"_s), task(u"other"_s)});
        QVERIFY(m_core->DeleteTask(byText(u"pay"_s)));
        QCOMPARE(schedule(), QStringList{});
        m_clock.advance(awayMs);
        m_core->Alarms().Check();
        QCOMPARE(m_core->Undo().size(), 1);
        QCOMPARE(schedule(), scheduled);
        nextCheck();
        QCOMPARE(m_due, due);
    }

    // An alarm rings and is answered after a step on its task: undoing the
    // step keeps the answer. Confirmed, the alarm that rang does not come
    // back; snoozed, it comes back at the snoozed moment. A kept copy whose
    // alarm is still to come is another alarm: it comes back as it was.
    void anAnsweredAlarmIsNotBroughtBack_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("snooze");
        QTest::addColumn<QTime>("checked");
        QTest::addColumn<QString>("alarmAfterUndo");
        QTest::addColumn<QStringList>("scheduled");

        const Step editText([](Organizer &c, auto t) {
            QVERIFY(c.EditTask(t(u"pay"_s), input(u"pay rent"_s, {}, QDate(2026, 12, 17), QTime(10, 30))));
        });
        const Step moveAlarmEarlier([](Organizer &c, auto t) {
            QVERIFY(c.EditTask(t(u"pay"_s), input(u"pay"_s, {}, QDate(2026, 12, 17), QTime(10, 25))));
        });
        const QTime late(10, 31);
        QTest::newRow("edit, confirmed") << editText << false << late << u" "_s << QStringList{};
        QTest::newRow("edit, snoozed") << editText << true << late << u"17.12.2026 10:36:00"_s
                                       << QStringList{u"pay@2026-12-17T10:36:00"_s};
        QTest::newRow("alarm moved earlier, confirmed: the later one is back")
            << moveAlarmEarlier << false << QTime(10, 26) << u"17.12.2026 10:30:00"_s
            << QStringList{u"pay@2026-12-17T10:30:00"_s};
        // Ticked after the schedule was made, the task still rings.
        QTest::newRow("tick, confirmed") << Step([](Organizer &c, auto t) { QVERIFY(c.SetDone(t(u"pay"_s), true)); })
                                         << false << late << u" "_s << QStringList{};
    }

    void anAnsweredAlarmIsNotBroughtBack()
    {
        QFETCH(Step, step);
        QFETCH(bool, snooze);
        QFETCH(QTime, checked);
        QFETCH(QString, alarmAfterUndo);
        QFETCH(QStringList, scheduled);
        start({task(u"pay"_s, {}, u"17.12.2026"_s, u"10:30:00"_s)});
        const TaskId pay = byText(u"pay"_s);
        step(*m_core, [this](const QString &text) { return byText(text); });
        if (snooze)
            m_answer = [this](TaskId id) { QVERIFY(m_core->SnoozeAlarm(id, Clock::now().addSecs(5 * 60))); };
        m_clock.set(QDateTime(m_now.date(), checked).addSecs(-1));
        nextCheck();
        QCOMPARE(m_due.size(), 1);

        QCOMPARE(m_core->Undo(), QList<TaskId>{pay});
        QCOMPARE(RowTexts::Text(tasks().row(tasks().indexOf(pay))), u"pay"_s);
        QCOMPARE(alarmOf(pay), alarmAfterUndo);
        QCOMPARE(schedule(), scheduled);
        // Nothing rings again for the alarm answered.
        nextCheck();
        QCOMPARE(m_due.size(), 1);
    }

    // The task is deleted (from the command line, say) while its alarm is
    // shown, then the alarm is confirmed: the undone delete brings the task
    // back without that alarm.
    void anAlarmConfirmedAfterItsTaskWasDeleted()
    {
        start({task(u"pay"_s, {}, u"17.12.2026"_s, u"10:20:00"_s), task(u"other"_s)});
        const TaskId pay = byText(u"pay"_s);
        m_answer = [this](TaskId id) {
            QVERIFY(m_core->DeleteTask(id));
            QVERIFY(!m_core->ConfirmAlarm(id));
        };
        nextCheck();
        QCOMPARE(m_due, QStringList{u"pay"_s});
        QCOMPARE(m_core->Undo(), QList<TaskId>{pay});
        QCOMPARE(alarmOf(pay), u" "_s);
        QCOMPARE(tasks().row(tasks().indexOf(pay)).ImageIndex, qint32(TaskRow::NoAlarm));
        nextCheck();
        QCOMPARE(m_due.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
