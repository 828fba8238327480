// Loading and saving a full data file against copying its bytes in one call.
// Prints medians and ratios; never fails because a figure is high.
//
// Usage: bench_taskfile [runs]   (default 15)
//
// The program loads its file once, into a fresh heap; repeated loads in one
// process run on a heap full of the previous rows' freed blocks and come out
// several times slower or faster depending on what ran before. So the load
// and its raw read are also timed each in a fresh process of their own
// (this program started again with "--once read|load <path>").
#include "platform/DateTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include "BenchRows.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {


struct Figures {
    double median = 0, best = 0;
};

// Runs `prepare` (untimed) and `body` (timed) `runs` times.
Figures measure(int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    std::vector<double> ms;
    ms.reserve(runs);
    for (int i = 0; i < runs; ++i) {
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

void line(const char *name, const Figures &f) { std::printf("  %-44s %9.2f %9.2f\n", name, f.median, f.best); }

void ratio(const char *what, double value, double against, bool targeted)
{
    const double r = value / against;
    if (targeted)
        std::printf("  %-58s %6.2fx  (target <= 3x: %s)\n", what, r, r <= 3.0 ? "met" : "NOT met");
    else
        std::printf("  %-58s %6.2fx\n", what, r);
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_taskfile: %s\n", what);
    std::exit(2);
}

// The child's side: one read or one load, its time on stdout.
int runOnce(const QByteArray &what, const QString &path)
{
    QElapsedTimer t;
    if (what == "read") {
        t.start();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll().isEmpty())
            fail("raw read failed");
    } else {
        TaskModel model;
        t.start();
        if (TaskFile::Load(model, path) != TaskFile::LoadResult::Loaded)
            fail("load failed");
    }
    std::printf("%.6f\n", double(t.nsecsElapsed()) / 1e6);
    return 0;
}

Figures measureFresh(int runs, const char *what, const QString &path)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--once"), QString::fromLatin1(what), path});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            fail("the timing child failed");
        ms.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--once")
        return runOnce(argv[2], QString::fromLocal8Bit(argv[3]));
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    DateTexts::Formats formats;
    formats.dateFormat = "%d.%m.%Y";
    formats.timeFormat = "%H:%M:%S";
    DateTexts::setFormats(formats);

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString path = dir.filePath(TaskFile::FileName);
    const QString rawPath = dir.filePath(QStringLiteral("raw.dat"));

    const int rowCount = TaskFile::MaxRows;
    TaskModel model;
    model.replaceAll(BenchRows::typicalRows(rowCount));
    const QByteArray bytes = TaskFile::Serialize(model.rows());
    if (TaskFile::Parse(bytes).rows != model.rows())
        fail("the rows do not read back as written");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail("cannot write the data file");
    }
    int dated = 0, alarms = 0, done = 0;
    qsizetype textBytes = 0;
    for (const TaskRow &r : model.rows()) {
        dated += !r.SubItems[TaskRow::Termin].isEmpty();
        alarms += !r.SubItems[TaskRow::AlarmDate].isEmpty();
        done += r.Checked;
        textBytes += r.Caption.size();
    }

    std::printf("bench_taskfile: %d rows (%d dated, %d with alarm, %d done, task texts %.1f bytes on average)\n",
                rowCount, dated, alarms, done, double(textBytes) / rowCount);
    std::printf("file size: %lld bytes (%.2f MiB); %d runs each; the file is in the page cache\n",
                static_cast<long long>(bytes.size()), bytes.size() / 1048576.0, runs);
    std::printf("folder: %s\n\n", qPrintable(dir.path()));

    // Warm the cache and the allocator before anything is timed.
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        (void)f.readAll();
    }

    std::printf("  %-44s %9s %9s\n", "operation", "median ms", "best ms");

    const Figures rawRead = measure(runs, nullptr, [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll().size() != bytes.size())
            fail("raw read failed");
    });
    line("raw read (QFile open + readAll), repeated", rawRead);

    std::unique_ptr<TaskModel> target;
    const Figures load = measure(
        runs, [&] { target = std::make_unique<TaskModel>(); },
        [&] {
            if (TaskFile::Load(*target, path) != TaskFile::LoadResult::Loaded || target->count() != rowCount)
                fail("load failed");
        });
    target.reset();
    line("LoadTasks (TaskFile::Load), repeated", load);

    // The rows are freed outside the timing, as with the model above.
    TaskFile::Parsed parsed;
    const Figures freshRead = measureFresh(runs, "read", path);
    line("raw read, fresh process", freshRead);
    const Figures freshLoad = measureFresh(runs, "load", path);
    line("LoadTasks, fresh process (as at start-up)", freshLoad);

    const Figures parse = measure(
        runs, [&] { parsed = {}; },
        [&] {
            parsed = TaskFile::Parse(bytes);
            if (parsed.rows.size() != rowCount)
                fail("parse failed");
        });
    parsed = {};
    line("  of which Parse (bytes to rows, no I/O)", parse);

    const Figures rawWrite = measure(runs, nullptr, [&] {
        QFile f(rawPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
            fail("raw write failed");
    });
    line("raw write (QFile write + flush, no fsync)", rawWrite);

    const Figures rawSaveFile = measure(runs, nullptr, [&] {
        QSaveFile f(rawPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            fail("raw QSaveFile write failed");
    });
    line("raw write (QSaveFile write + commit, fsync)", rawSaveFile);

    const Figures save = measure(runs, nullptr, [&] { TaskFile::Save(model, path); });
    line("SaveTasks (TaskFile::Save)", save);

    // The program saves through TaskSaver: the file on disk is first checked
    // against the version it last wrote (a stat when it is that version).
    TaskModel own;
    own.replaceAll(model.rows());
    TaskSaver ownSaver(own, path);
    ownSaver.Save();
    const Figures saverSave = measure(runs, nullptr, [&] { ownSaver.Save(); });
    line("TaskSaver::Save, file as last written", saverSave);

    // Another program put a version with one task changed in its place: the
    // save reads it, keeps a copy and adds the one task the list lacks.
    // One row fewer than the format's limit, so that the union still fits.
    const QList<TaskRow> ourRows = model.rows().mid(1);
    const QByteArray ourBytes = TaskFile::Serialize(ourRows);
    QList<TaskRow> otherRows = ourRows;
    otherRows.last().Caption += " (changed elsewhere)";
    const QByteArray otherBytes = TaskFile::Serialize(otherRows);
    std::unique_ptr<TaskModel> merging;
    std::unique_ptr<TaskSaver> mergingSaver;
    const auto writeRaw = [](const QString &at, const QByteArray &b) {
        QFile f(at);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size())
            fail("writing a fixture failed");
    };
    const Figures merge = measure(
        runs,
        [&] {
            for (const QString &name : QDir(dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*")}, QDir::Files))
                QFile::remove(dir.filePath(name));
            writeRaw(path, ourBytes);
            mergingSaver.reset();
            merging = std::make_unique<TaskModel>();
            mergingSaver = std::make_unique<TaskSaver>(*merging, path);
            if (mergingSaver->Load() != TaskFile::LoadResult::Loaded)
                fail("load before the merge failed");
            mergingSaver->Adopt();
            writeRaw(path, otherBytes);
        },
        [&] {
            mergingSaver->Save();
            if (merging->count() != rowCount)
                fail("the merge did not add the changed task");
        });
    mergingSaver.reset();
    merging.reset();
    writeRaw(path, bytes);
    line("TaskSaver::Save, outside change (merge)", merge);

    const Figures serialize = measure(runs, nullptr, [&] {
        if (TaskFile::Serialize(model.rows()).size() != bytes.size())
            fail("serialize failed");
    });
    line("  of which Serialize (rows to bytes, no I/O)", serialize);

    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != bytes)
            fail("the saved file differs from the bytes of the rows");
    }

    std::printf("\nratios (medians):\n");
    ratio("LoadTasks / raw read, fresh process each (as at start-up)", freshLoad.median, freshRead.median, true);
    ratio("LoadTasks / raw read, repeated in one process", load.median, rawRead.median, true);
    ratio("SaveTasks / raw write (no fsync)", save.median, rawWrite.median, true);
    ratio("SaveTasks / raw QSaveFile write (fsync)", save.median, rawSaveFile.median, true);
    ratio("TaskSaver::Save / raw QSaveFile write (fsync)", saverSave.median, rawSaveFile.median, false);
    ratio("TaskSaver::Save after an outside change / raw QSaveFile write", merge.median, rawSaveFile.median, false);
    // Rows of the summary table tools/bench prints: figure, value, floor, unit, goal.
    std::printf("@|LoadTasks, 65,535 rows, fresh process|%.2f|%.2f|ms|<= 3x raw read\n", freshLoad.median, freshRead.median);
    std::printf("@|SaveTasks, 65,535 rows (fsync)|%.2f|%.2f|ms|<= 3x raw write\n", save.median, rawSaveFile.median);
    std::printf("  fsync share of the raw QSaveFile write: %.0f%% (QSaveFile %.2f ms vs plain %.2f ms)\n",
                100.0 * (rawSaveFile.median - rawWrite.median) / rawSaveFile.median, rawSaveFile.median,
                rawWrite.median);
    return 0;
}
