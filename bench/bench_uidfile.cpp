// What the side file of the tasks' UIDs costs a start and a save of a full
// list: the core's load and save with it, against the data file alone.
// Prints medians; never fails because a figure is high.
//
// Usage: bench_uidfile [runs]   (default 15)
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/UidFile.h"
#include "BenchRows.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Median and fastest time of one measured operation, both in milliseconds.
struct Figures {
    double median = 0, best = 0;
};

// Calls prepare untimed and then body timed, runs times over. After sorting, the median is the
// time at index size/2 and the best is the first. With 15 runs that is index 7, the eighth
// fastest; with an even count it is the upper of the two middle times. runs must be at least 1, or
// ms[0] reads an empty vector; main ensures this through qMax.
Figures measure(int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // prepare may be empty: the parse and save measurements pass nullptr and time body alone.
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void line(const char *name, const Figures &f) { std::printf("  %-52s %9.2f %9.2f\n", name, f.median, f.best); }

void fail(const char *what)
{
    std::fprintf(stderr, "bench_uidfile: %s\n", what);
    std::exit(2);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number makes toInt give 0, which qMax raises to 1 run.
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString folder = dir.path() + QLatin1Char('/');
    const QString data = folder + TaskFile::FileName;
    const QString side = folder + UidFile::FileName;
    const int rowCount = TaskFile::MaxRows;
    {
        QFile f(data);
        const QByteArray bytes = TaskFile::Serialize(BenchRows::typicalRows(rowCount));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail("cannot write the data file");
    }
    // The first start gives every task its UID and writes them down.
    {
        Organizer core(folder);
        core.KeepNoSchedule();
        core.LoadTasks();
        core.SaveTasks();
    }
    std::printf("bench_uidfile: %d rows; data file %lld bytes, side file %lld bytes; %d runs each\n\n", rowCount,
                qlonglong(QFileInfo(data).size()), qlonglong(QFileInfo(side).size()), runs);
    std::printf("  %-52s %9s %9s\n", "operation", "median ms", "best ms");

    // The first measurement replaces model and saver before every run, so each timed Load starts
    // on an empty model. saver is reset before model is replaced, so it never outlives the model
    // it was given.
    std::unique_ptr<TaskModel> model;
    std::unique_ptr<TaskSaver> saver;
    const Figures loadAlone = measure(
        runs,
        [&] {
            saver.reset();
            model = std::make_unique<TaskModel>();
            saver = std::make_unique<TaskSaver>(*model, data);
        },
        [&] {
            // The timed step is Load together with Adopt, and only a Loaded result counts.
            if (saver->Load() != TaskFile::LoadResult::Loaded)
                fail("load failed");
            saver->Adopt();
        });
    line("load, data file alone (TaskSaver)", loadAlone);

    std::unique_ptr<Organizer> core;
    // Destroys the old Organizer before building a new one on the same folder, then applies
    // KeepNoSchedule, as the first start did.
    const auto freshCore = [&] {
        core.reset();
        core = std::make_unique<Organizer>(folder);
        core->KeepNoSchedule();
    };
    // The side file written by the first start's save is present, so each timed LoadTasks reads
    // both files.
    const Figures loadWith = measure(runs, freshCore, [&] {
        if (core->LoadTasks() != TaskFile::LoadResult::Loaded)
            fail("load failed");
    });
    line("LoadTasks with the side file (all rows bound)", loadWith);

    // Keeps the side file's bytes: the next measurement deletes the file on every run, and these
    // bytes restore it afterwards and feed the parse measurement.
    const QByteArray sideBytes = [&] {
        QFile f(side);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Figures loadWithout = measure(
        runs,
        [&] {
            freshCore();
            // Removed after the fresh core is built, so every timed LoadTasks finds no side file;
            // its result is not checked.
            QFile::remove(side);
        },
        [&] { core->LoadTasks(); });
    line("LoadTasks, no side file (65,535 new UIDs)", loadWithout);
    {
        QFile f(side);
        if (!f.open(QIODevice::WriteOnly) || f.write(sideBytes) != sideBytes.size())
            fail("cannot put the side file back");
    }

    const Figures parse = measure(runs, nullptr, [&] {
        // The parse must yield one entry per row to count.
        if (UidFile::Parse(sideBytes).contents.entries.size() != rowCount)
            fail("parse failed");
    });
    line("  of which UidFile::Parse (no I/O)", parse);

    // One untimed save first, so the first timed run is not this saver's first save.
    saver->Save();
    const Figures saveAlone = measure(runs, nullptr, [&] { saver->Save(); });
    line("save, data file alone (TaskSaver::Save)", saveAlone);

    // A fresh core that loads the restored side file and saves once untimed, for the same reason
    // as the untimed save above.
    freshCore();
    core->LoadTasks();
    core->SaveTasks();
    const Figures saveWith = measure(runs, nullptr, [&] { core->SaveTasks(); });
    line("SaveTasks, data file then side file", saveWith);
    // Saving unchanged tasks over and over must leave the side file at its first size; any other
    // size ends the bench.
    if (QFileInfo(side).size() != sideBytes.size())
        fail("the side file changed size");

    // Differences of medians, also as a share of the data-file-alone median: for example 12 ms
    // against 10 ms prints 2.00 ms and 20%.
    std::printf("\n  the side file adds %.2f ms to a start (%.0f%%) and %.2f ms to a save (%.0f%%)\n",
                loadWith.median - loadAlone.median, 100.0 * (loadWith.median - loadAlone.median) / loadAlone.median,
                saveWith.median - saveAlone.median, 100.0 * (saveWith.median - saveAlone.median) / saveAlone.median);
    // Machine-readable line: after "@|" come the label, the measured median, the reference median,
    // the unit and a note, separated by "|".
    std::printf("@|LoadTasks with the UID side file, 65,535 rows|%.2f|%.2f|ms|small next to the data file alone\n",
                loadWith.median, loadAlone.median);
    std::printf("@|SaveTasks with the UID side file, 65,535 rows (fsync)|%.2f|%.2f|ms|small next to the data file alone\n",
                saveWith.median, saveAlone.median);
    return 0;
}
