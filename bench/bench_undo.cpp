// Taking back a delete in the core object at 65,535 rows: the task goes back
// to its row under its id, the rows are put in order, the alarms rebuilt and
// the file saved. Held against the delete itself (remove, rebuild, save).
// Also printed: clearing the done tasks (about a fifth of the rows) and its
// undo. Prints medians; never fails because a figure is high.
//
// Usage: bench_undo [runs]   (default 15)
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/FakeClock.h"
#include "BenchRows.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {
double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct Figures {
    double median = 0, best = 0;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_undo: %s\n", what);
    std::exit(2);
}

// The change's queued save runs: the time of a step includes its write.
void runSave() { QCoreApplication::processEvents(); }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    DateTexts::Formats formats;
    formats.dateFormat = "%d.%m.%Y";
    formats.timeFormat = "%H:%M:%S";
    DateTexts::setFormats(formats);
    // Before every alarm of the rows: none rings while the figures are taken.
    FakeClock clock;
    clock.set(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString folder = dir.path() + QLatin1Char('/');
    TaskModel written;
    written.replaceAll(BenchRows::typicalRows(TaskFile::MaxRows));
    TaskFile::Save(written, folder + TaskFile::FileName);

    Organizer core(folder);
    if (core.LoadTasks() != TaskFile::LoadResult::Loaded)
        fail("load failed");
    core.SortRows();
    core.RebuildAlarms();
    runSave();
    const QList<TaskRow> start = core.Tasks().rows();

    std::mt19937 rng(17);
    std::vector<double> deletes, undos;
    for (int run = 0; run < runs; ++run) {
        const int row = std::uniform_int_distribution<int>(0, core.Tasks().count() - 1)(rng);
        const TaskId id = core.Tasks().id(row);
        QElapsedTimer t;
        t.start();
        if (!core.DeleteTask(id))
            fail("delete failed");
        runSave();
        deletes.push_back(msSince(t));
        t.start();
        if (core.Undo() != QList<TaskId>{id})
            fail("undo brought back another task");
        runSave();
        undos.push_back(msSince(t));
        if (core.Tasks().indexOf(id) != row)
            fail("the task came back to another row");
    }
    if (core.Tasks().rows() != start)
        fail("the rows differ after the undos");

    std::vector<double> clears, clearUndos;
    const int done = core.DoneCount();
    for (int run = 0; run < qMax(3, runs / 3); ++run) {
        QElapsedTimer t;
        t.start();
        if (core.ClearDone() != done)
            fail("clear done removed another count");
        runSave();
        clears.push_back(msSince(t));
        t.start();
        if (core.Undo().size() != done)
            fail("undo of clear done brought back another count");
        runSave();
        clearUndos.push_back(msSince(t));
    }
    if (core.Tasks().rows() != start)
        fail("the rows differ after clearing and its undo");

    const Figures del = summarise(deletes), undo = summarise(undos);
    const Figures clear = summarise(clears), clearUndo = summarise(clearUndos);
    std::printf("bench_undo: medians and bests in ms, %d rows, each step with its save; %d runs\n",
                int(start.size()), runs);
    std::printf("  %-52s %9.2f %9.2f\n", "delete (floor)", del.median, del.best);
    std::printf("  %-52s %9.2f %9.2f\n", "undo of that delete", undo.median, undo.best);
    std::printf("  %-52s %9.2f %9.2f\n", qPrintable(QStringLiteral("clear done (%1 tasks)").arg(done)), clear.median,
                clear.best);
    std::printf("  %-52s %9.2f %9.2f\n", "undo of clear done", clearUndo.median, clearUndo.best);
    std::printf("@|undo of a delete, 65,535 rows (with its save)|%.2f|%.2f|ms|floor: the delete\n", undo.median,
                del.median);
    return 0;
}
