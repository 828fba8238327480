// The core object's task operations with no window: adding, editing,
// deleting and ticking, the order and the schedule they leave, and the rule
// that a task is named by its id whatever happens to the list around it.
#include "core/Organizer.h"
#include "alarms/AlarmSchedule.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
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

QString textOf(const TaskModel &tasks, TaskId id)
{
    const int i = tasks.indexOf(id);
    return i < 0 ? u"<gone>"_s : RowTexts::Text(tasks.row(i));
}

// The schedule as "text@moment", so that a test reads which task rings.
QStringList schedule(const Organizer &core)
{
    QStringList out;
    for (const AlarmItem &item : core.Alarms().Alarms()) {
        out << textOf(core.Tasks(), item.Name.toULongLong()) + u'@' + item.Time.toLocalTime().toString(Qt::ISODate);
    }
    out.sort();
    return out;
}

const QDate Day(2026, 12, 17);
}

class TestOrganizer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Organizer> m_core;

    QString folder() const { return m_dir.path() + u'/'; }

    // Three tasks, in the order the sort gives them: undated, the 18th, the 20th.
    void threeTasks(TaskId *undated = nullptr, TaskId *early = nullptr, TaskId *late = nullptr)
    {
        const TaskId l = m_core->AddTask(input(u"late"_s, Day.addDays(3), Day.addDays(3), QTime(9, 0)));
        const TaskId u = m_core->AddTask(input(u"undated"_s));
        const TaskId e = m_core->AddTask(input(u"early"_s, Day.addDays(1), Day.addDays(1), QTime(8, 0)));
        QCOMPARE(texts(m_core->Tasks()), (QStringList{u"undated"_s, u"early"_s, u"late"_s}));
        if (undated)
            *undated = u;
        if (early)
            *early = e;
        if (late)
            *late = l;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        m_core = std::make_unique<Organizer>(folder());
    }
    void cleanup()
    {
        m_core.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void addStoresTheTaskAsTheEditorDoesAndPutsItInOrder()
    {
        QSignalSpy added(m_core.get(), &Organizer::taskAdded);
        QSignalSpy sorted(m_core.get(), &Organizer::rowsSorted);
        TaskId early;
        threeTasks(nullptr, &early);
        QCOMPARE(added.count(), 3);
        QCOMPARE(sorted.count(), 3);
        const TaskRow &row = m_core->Tasks().row(m_core->Tasks().indexOf(early));
        QCOMPARE(RowTexts::DueText(row), u"18.12.2026"_s);
        QCOMPARE(RowTexts::AlarmDateText(row), u"18.12.2026"_s);
        QCOMPARE(RowTexts::AlarmTimeText(row), u"08:00:00"_s);
        QCOMPARE(row.ImageIndex, qint32(TaskRow::BellYellow));
        QCOMPARE(schedule(*m_core), (QStringList{u"early@2026-12-18T08:00:00"_s, u"late@2026-12-20T09:00:00"_s}));
    }

    // Into a list in order a task goes straight to its place: one insertion
    // is all the list and the filter between have to follow, where an
    // append and a move had them go over every row twice. Out of order,
    // the whole list is sorted as before.
    void addGoesStraightToItsPlace_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<int>("insertedAt");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("in order") << true << 2 << QStringList{u"undated"_s, u"early"_s, u"new"_s, u"late"_s};
        QTest::newRow("out of order: appended, then sorted")
            << false << 4 << QStringList{u"undated"_s, u"undated"_s, u"early"_s, u"new"_s, u"late"_s};
    }

    void addGoesStraightToItsPlace()
    {
        QFETCH(bool, inOrder);
        QFETCH(int, insertedAt);
        QFETCH(QStringList, after);
        threeTasks();
        TaskModel &model = m_core->Tasks();
        if (!inOrder)
            model.appendRow(model.row(0));   // rows added behind the core's back: order unknown
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy laidOut(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy added(m_core.get(), &Organizer::taskAdded);
        QSignalSpy sorted(m_core.get(), &Organizer::rowsSorted);
        const TaskId id = m_core->AddTask(input(u"new"_s, Day.addDays(2)));
        QCOMPARE(texts(model), after);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), insertedAt);
        if (inOrder)
            QCOMPARE(moved.size() + laidOut.size() + reset.size(), 0);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.at(0).at(0).value<TaskId>(), id);
        QCOMPARE(sorted.size(), 1);
        QVERIFY(model.inOrder(m_core->Settings().NoTerminSortEnd));
    }

    // What an operation does to the other tasks: never changes their ids.
    void idsSurviveEveryOperationOnOtherTasks_data()
    {
        QTest::addColumn<std::function<void(Organizer &, TaskId other)>>("operation");
        using Op = std::function<void(Organizer &, TaskId)>;
        QTest::newRow("add, sorting before") << Op([](Organizer &c, TaskId) {
            c.AddTask(input(u"first"_s, QDate(2000, 1, 1)));
        });
        QTest::newRow("edit, moving to the end") << Op([](Organizer &c, TaskId other) {
            QVERIFY(c.EditTask(other, input(u"moved"_s, QDate(2099, 1, 1))));
        });
        QTest::newRow("tick") << Op([](Organizer &c, TaskId other) { QVERIFY(c.SetDone(other, true)); });
        QTest::newRow("delete") << Op([](Organizer &c, TaskId other) { QVERIFY(c.DeleteTask(other)); });
        QTest::newRow("confirm") << Op([](Organizer &c, TaskId other) { QVERIFY(c.ConfirmAlarm(other)); });
        QTest::newRow("snooze") << Op([](Organizer &c, TaskId other) {
            QVERIFY(c.SnoozeAlarm(other, QDateTime(Day, QTime(23, 0))));
        });
    }
    void idsSurviveEveryOperationOnOtherTasks()
    {
        QFETCH(std::function<void(Organizer &, TaskId)>, operation);
        TaskId undated, early, late;
        threeTasks(&undated, &early, &late);
        operation(*m_core, early);
        const TaskModel &tasks = m_core->Tasks();
        QCOMPARE(textOf(tasks, undated), u"undated"_s);
        QCOMPARE(textOf(tasks, late), u"late"_s);
        // ... and the schedule rings for the task it rang for.
        QVERIFY(schedule(*m_core).contains(u"late@2026-12-20T09:00:00"_s));
    }

    // Asked about a task that has left the list, every operation says so and
    // changes nothing: no other task takes its place.
    void operationsOnAGoneTaskChangeNothing_data()
    {
        QTest::addColumn<std::function<bool(Organizer &, TaskId gone)>>("operation");
        using Op = std::function<bool(Organizer &, TaskId)>;
        QTest::newRow("edit") << Op([](Organizer &c, TaskId id) { return c.EditTask(id, input(u"x"_s)); });
        QTest::newRow("delete") << Op([](Organizer &c, TaskId id) { return c.DeleteTask(id); });
        QTest::newRow("tick") << Op([](Organizer &c, TaskId id) { return c.SetDone(id, true); });
        QTest::newRow("confirm") << Op([](Organizer &c, TaskId id) { return c.ConfirmAlarm(id); });
        QTest::newRow("snooze") << Op([](Organizer &c, TaskId id) {
            return c.SnoozeAlarm(id, QDateTime(Day, QTime(23, 0)));
        });
        QTest::newRow("never given") << Op([](Organizer &c, TaskId) { return c.DeleteTask(NoTask); });
    }
    void operationsOnAGoneTaskChangeNothing()
    {
        QFETCH(std::function<bool(Organizer &, TaskId)>, operation);
        TaskId early;
        threeTasks(nullptr, &early);
        QVERIFY(m_core->DeleteTask(early));
        const QList<TaskRow> before = m_core->Tasks().rows();
        const QStringList alarms = schedule(*m_core);
        QVERIFY(!operation(*m_core, early));
        QCOMPARE(m_core->Tasks().rows(), before);
        QCOMPARE(schedule(*m_core), alarms);
    }

    void idsAreNeverGivenTwice()
    {
        TaskId early;
        threeTasks(nullptr, &early);
        QVERIFY(m_core->DeleteTask(early));
        const TaskId again = m_core->AddTask(input(u"early"_s, Day.addDays(1)));
        QVERIFY(again != early);
        QCOMPARE(m_core->Tasks().indexOf(early), -1);
    }

    void editKeepsTheDoneMarkAndClearsAnAlarmLeftOut()
    {
        TaskId early;
        threeTasks(nullptr, &early);
        QVERIFY(m_core->SetDone(early, true));
        QVERIFY(m_core->EditTask(early, input(u"early, no alarm"_s, Day.addDays(1))));
        const TaskRow &row = m_core->Tasks().row(m_core->Tasks().indexOf(early));
        QVERIFY(row.Checked);
        QVERIFY(!RowTexts::HasAlarm(row));
        QCOMPARE(row.ImageIndex, qint32(TaskRow::NoAlarm));
        QCOMPARE(schedule(*m_core), QStringList{u"late@2026-12-20T09:00:00"_s});
    }

    void deleteRebuildsTheSchedule()
    {
        TaskId late;
        threeTasks(nullptr, nullptr, &late);
        QVERIFY(m_core->DeleteTask(late));
        QCOMPARE(texts(m_core->Tasks()), (QStringList{u"undated"_s, u"early"_s}));
        QCOMPARE(schedule(*m_core), QStringList{u"early@2026-12-18T08:00:00"_s});
    }

    void confirmClearsTheAlarmAndSnoozeMovesIt()
    {
        TaskId early, late;
        threeTasks(nullptr, &early, &late);
        QVERIFY(m_core->ConfirmAlarm(early));
        QVERIFY(!RowTexts::HasAlarm(m_core->Tasks().row(m_core->Tasks().indexOf(early))));
        QVERIFY(m_core->SnoozeAlarm(late, QDateTime(Day.addDays(5), QTime(7, 30))));
        const TaskRow &row = m_core->Tasks().row(m_core->Tasks().indexOf(late));
        QCOMPARE(RowTexts::AlarmDateText(row), u"22.12.2026"_s);
        QCOMPARE(RowTexts::AlarmTimeText(row), u"07:30:00"_s);
        // The confirmed alarm leaves the schedule as it fires, not by a rebuild;
        // the snooze's rebuild takes it out with the rest.
        QCOMPARE(schedule(*m_core), QStringList{u"late@2026-12-22T07:30:00"_s});
    }

    // A change is on disk once the event loop has run, with no window; the
    // ids are the program's own and never reach the file.
    void changesAreSavedWithoutAWindowAndIdsStayOutOfTheFile()
    {
        threeTasks();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_core->DataFilePath()), 5000);
        const QByteArray saved = TestSupport::readFile(m_core->DataFilePath());

        Organizer reader(folder());
        QCOMPARE(reader.LoadTasks(), TaskFile::LoadResult::Loaded);
        QCOMPARE(reader.Tasks().rows(), m_core->Tasks().rows());
        QVERIFY(reader.Tasks().id(0) != NoTask);
        reader.SaveTasks();
        QCOMPARE(TestSupport::readFile(m_core->DataFilePath()), saved);
    }

    // Tasks taken in from an outside version of the file join the list
    // without disturbing the ids of the tasks already there.
    void aMergeKeepsTheIdsOfTheTasksThere()
    {
        TaskId undated, early, late;
        threeTasks(&undated, &early, &late);
        m_core->SaveTasks();
        QTest::qWait(0);
        Organizer other(folder());
        QCOMPARE(other.LoadTasks(), TaskFile::LoadResult::Loaded);
        other.AddTask(input(u"from elsewhere"_s));
        other.SaveTasks();

        QSignalSpy told(m_core.get(), &Organizer::copyKept);
        m_core->SaveTasks();
        QVERIFY(told.wait(5000));
        const TaskModel &tasks = m_core->Tasks();
        QCOMPARE(tasks.count(), 4);
        QCOMPARE(textOf(tasks, early), u"early"_s);
        QCOMPARE(textOf(tasks, late), u"late"_s);
        QCOMPARE(textOf(tasks, undated), u"undated"_s);
        QVERIFY(texts(tasks).contains(u"from elsewhere"_s));
    }
};

QTEST_GUILESS_MAIN(TestOrganizer)
#include "tst_organizer.moc"
