// The command line's cost, each run a fresh process timed from outside
// (start to exit), as a person or a script pays it:
//
//   add through the running copy    against the same program doing --version
//   (a short list, and 65,534 rows) only: what the request itself adds to
//                                   starting a process
//   add with no copy running,       against a fresh process that loads and
//   on a full-size data file        saves the same files through the core as
//                                   the program does (the data file and its
//                                   side file of UIDs) with no command: what
//                                   the command adds to the file work it
//                                   cannot avoid
//
// The program is copied into a folder of its own, so it keeps its files
// there and leaves the build folder's alone; the running copy is started on
// the offscreen platform. Prints medians; never fails because a figure is high.
// The add on the files is also taken apart: its steps on the core object,
// timed inside one process ("--steps", as CommandApply::ApplyToFiles takes
// them), so that a figure far from its floor says where the time goes.
//
// Usage: bench_cli [runs]   (default 50)
// BENCH_CLI_KEEP=1 leaves its folder in place, to profile the steps on it
// ("bench_cli --steps FOLDER/copy").
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskOrder.h"
#include "tasks/UidFile.h"
#include "BenchRows.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#ifndef TIDE_PROGRAM_FILE
#error "TIDE_PROGRAM_FILE names the program under test"
#endif

namespace {

// The running copy while it runs, to be ended when the benchmark gives up.
QProcess *runningCopy = nullptr;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_cli: %s\n", qPrintable(what));
    if (runningCopy) {
        runningCopy->kill();
        runningCopy->waitForFinished(10000);
    }
    std::exit(2);
}

struct Figures {
    double median = 0, best = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void line(const char *name, const Figures &f) { std::printf("  %-52s %9.2f %9.2f\n", name, f.median, f.best); }

// Runs `program arguments` to its end and returns the time from start to
// exit in ms; the exit code must be 0.
double timedRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                QByteArray *out = nullptr)
{
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    child.start(program, arguments);
    if (!child.waitForFinished(60000))
        fail(QStringLiteral("%1 %2 did not end").arg(program, arguments.join(u' ')));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("%1 %2 ended with %3: %4")
                 .arg(program, arguments.join(u' '))
                 .arg(child.exitCode())
                 .arg(QString::fromUtf8(child.readAllStandardError())));
    if (out)
        *out = child.readAllStandardOutput();
    return ms;
}

// Whether something holds the lock file's lock (the running copy).
bool lockHeld(const QString &lockPath)
{
    return QFile::exists(lockPath) && !FileLock(lockPath, FileLock::OpenExisting).locked();
}

void writeDurably(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// The tasks in a data file; none when there is no file.
int rowsIn(const QString &path)
{
    TaskModel model;
    const TaskFile::LoadResult result = TaskFile::Load(model, path);
    if (result != TaskFile::LoadResult::Loaded && result != TaskFile::LoadResult::NoFile)
        fail(QStringLiteral("cannot load %1").arg(path));
    return model.count();
}

// The child's side of the floor: the load and the save of a command on the
// files with no command in between, through the core as the program does
// them: the data file and its side file of task UIDs.
int loadAndSave(const QString &folder)
{
    DateTexts::setFormats(DateTexts::Formats::fromLocale());
    Organizer core(folder + u'/');
    core.KeepNoSchedule();
    core.ReadSettings(IniFile(core.SettingsFilePath()));
    if (core.LoadTasks() != TaskFile::LoadResult::Loaded)
        fail(QStringLiteral("cannot load the tasks in %1").arg(folder));
    core.SaveTasks();
    return 0;
}

// The steps of an add on the files, one line each: "<step>\t<ms>". The add
// itself sorts and rebuilds the alarms once more; those are timed again on
// their own after it.
int steps(const QString &folder)
{
    DateTexts::setFormats(DateTexts::Formats::fromLocale());
    QElapsedTimer t;
    const auto step = [&t](const char *name) {
        std::printf("%s\t%.3f\n", name, double(t.nsecsElapsed()) / 1e6);
        t.start();
    };
    t.start();
    Organizer core(folder + u'/');
    core.ReadSettings(IniFile(core.SettingsFilePath()));
    step("settings");
    if (core.LoadTasks() != TaskFile::LoadResult::Loaded)
        fail(QStringLiteral("cannot load the tasks in %1").arg(folder));
    step("load");
    core.SortRows();
    step("sort after the load");
    core.AddTask({QStringLiteral("Zavolať do banky"), QDate(2026, 12, 20), std::nullopt, QTime()});
    step("add (a sort and an alarm rebuild in it)");
    core.SortRows();
    step("  a sort of the sorted rows");
    core.RebuildAlarms();
    step("  an alarm rebuild");
    core.SaveTasks();
    step("save");
    return 0;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--load-and-save")
        return loadAndSave(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--steps")
        return steps(QString::fromLocal8Bit(argv[2]));
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 50;

    const QString built = QStringLiteral(TIDE_PROGRAM_FILE);
    if (!QFile::exists(built)) {
        std::printf("bench_cli: no program at %s (build the tidemarkpost target)\n", qPrintable(built));
        return 0;
    }
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_CLI_KEEP"));
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString folder = dir.filePath(QStringLiteral("copy"));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString program = folder + QStringLiteral("/tidemarkpost");
    if (!QDir().mkpath(folder) || !QDir().mkpath(runtime) || !QFile::copy(built, program))
        fail(QStringLiteral("cannot copy the program into %1").arg(folder));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString dataPath = folder + u'/' + TaskFile::FileName;
    const QString lockPath = folder + QStringLiteral("/Tidemarkpost.lock");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcessEnvironment noDisplay = env;
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));

    std::printf("bench_cli: %d runs each, fresh processes timed start to exit, runs of the two sides alternating\n",
                runs);
    std::printf("folder: %s\n\n", qPrintable(folder));
    std::printf("  %-52s %9s %9s\n", "operation", "median ms", "best ms");

    const QString text = QStringLiteral("Zavolať do banky");
    // settle: before each timed add the copy has finished the work the
    // untimed delete left it (its save of both files), so that the figure is
    // the add's own; without it, the add queues behind that save, as a
    // script's adds do when they come faster than the copy saves.
    const auto throughRunningCopy = [&](bool removeEach, bool settle) {
        // Counted before the copy starts: a load holds the file's lock, and
        // the copy's own load at start would find the file held.
        const int before = rowsIn(dataPath);
        QProcess running;
        running.setProcessEnvironment(env);
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(program, {});
        runningCopy = &running;
        if (!running.waitForStarted(10000))
            fail(QStringLiteral("the running copy did not start"));
        // Once it holds the lock, every command goes to it (a command waits
        // for it to listen); before, a command would run on the files itself.
        for (QDeadlineTimer deadline(60000); !lockHeld(lockPath); QThread::msleep(20))
            if (deadline.hasExpired() || running.state() == QProcess::NotRunning)
                fail(QStringLiteral("the running copy took no lock"));
        const QStringList add{QStringLiteral("add"), text, QStringLiteral("--alarm"), QStringLiteral("17:00")};
        std::vector<double> versionMs, addMs;
        for (int i = -3; i < runs; ++i) {   // the first requests also wait for it to listen
            const double version = timedRun(program, {QStringLiteral("--version")}, noDisplay);
            QByteArray added;
            const double ms = timedRun(program, add, noDisplay, &added);
            if (i >= 0) {
                versionMs.push_back(version);
                addMs.push_back(ms);
            }
            // A full list takes no more: the task goes again, untimed.
            if (removeEach)
                timedRun(program, {QStringLiteral("delete"), QString::fromUtf8(added.split('\t').value(0)),
                                   QStringLiteral("--text"), text},
                         noDisplay);
            // The copy answers a request between its own steps: this answer
            // comes once the save the delete queued is written.
            if (settle)
                timedRun(program, {QStringLiteral("sync"), QStringLiteral("status")}, noDisplay);
        }
        timedRun(program, {QStringLiteral("quit")}, noDisplay);
        if (!running.waitForFinished(60000))
            fail(QStringLiteral("the running copy did not end on quit"));
        runningCopy = nullptr;
        // It writes its file on quit.
        const int expected = before + (removeEach ? 0 : runs + 3);
        if (rowsIn(dataPath) != expected)
            fail(QStringLiteral("the running copy left %1 tasks, not %2").arg(rowsIn(dataPath)).arg(expected));
        return std::pair(figures(versionMs), figures(addMs));
    };

    // --- add through the running copy -----------------------------------
    const auto [version, add] = throughRunningCopy(false, false);
    line("--version (start-up and exit)", version);
    line("add through the running copy, a short list", add);
    std::printf("  the request beyond start-up: %.2f ms (goal: under 20 ms)\n\n", add.median - version.median);

    // --- add with no copy running, on a full-size file ------------------
    // One row short of the format's limit, so that the add fits and the
    // file it leaves has 65,535 rows; in the list's order, as the program
    // saves it.
    const int rowCount = TaskFile::MaxRows - 1;
    TaskModel model;
    // Their alarms are moved into the coming year: none is missed at the
    // running copy's start, as in a list someone keeps.
    // The dates are written in the session's own form, as the program
    // writes them: a list someone keeps holds few dates in other forms.
    DateTexts::setFormats(DateTexts::Formats::fromLocale());
    QList<TaskRow> rows = BenchRows::typicalRows(rowCount);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TaskRow &r = rows[i];
        if (!r.SubItems[TaskRow::Termin].isEmpty())
            r.SubItems[TaskRow::Termin] =
                DateTexts::DateToStr(QDate::fromString(QString::fromUtf8(r.SubItems[TaskRow::Termin]),
                                                       QStringLiteral("dd.MM.yyyy")))
                    .toUtf8();
        if (!r.SubItems[TaskRow::AlarmDate].isEmpty()) {
            r.SubItems[TaskRow::AlarmDate] = DateTexts::DateToStr(tomorrow.addDays(i % 365)).toUtf8();
            r.SubItems[TaskRow::AlarmTime] =
                DateTexts::TimeToStr(QTime::fromString(QString::fromUtf8(r.SubItems[TaskRow::AlarmTime]),
                                                       QStringLiteral("HH:mm:ss")))
                    .toUtf8();
        }
    }
    model.replaceAll(rows);
    TaskOrder::SortRows(model, SettingsRecord().NoTerminSortEnd);
    const QByteArray bytes = TaskFile::Serialize(model.rows());
    QFile::remove(dataPath);
    QFile::remove(folder + QStringLiteral("/Tidemarkpost.ini"));
    const QStringList addArgs{QStringLiteral("add"), text, QStringLiteral("--due"), QStringLiteral("2026-12-20")};
    const QString self = QCoreApplication::applicationFilePath();
    // Each run starts from the same bytes, on the disk already, so that no
    // write-back of the restored file lands in the timed save.
    // The side file of UIDs as the first load and save leave it, bound to
    // every row, is put back with the data file.
    const QString uidPath = folder + u'/' + UidFile::FileName;
    QByteArray uids;
    const auto restore = [&] {
        writeDurably(dataPath, bytes);
        if (!uids.isEmpty())
            writeDurably(uidPath, uids);
        if (lockHeld(lockPath))
            fail(QStringLiteral("a copy runs on %1").arg(dataPath));
    };
    restore();
    timedRun(self, {QStringLiteral("--load-and-save"), folder}, noDisplay);
    {
        QFile f(uidPath);
        if (!f.open(QIODevice::ReadOnly) || (uids = f.readAll()).isEmpty())
            fail(QStringLiteral("no side file of UIDs at %1").arg(uidPath));
    }
    restore();
    timedRun(program, addArgs, noDisplay);
    std::vector<double> floorMs, filesMs;
    for (int i = 0; i < runs; ++i) {
        restore();
        floorMs.push_back(timedRun(self, {QStringLiteral("--load-and-save"), folder}, noDisplay));
        restore();
        filesMs.push_back(timedRun(program, addArgs, noDisplay));
    }
    TaskModel after;
    if (TaskFile::Load(after, dataPath) != TaskFile::LoadResult::Loaded || after.count() != rowCount + 1)
        fail(QStringLiteral("the add on the files did not leave %1 rows").arg(rowCount + 1));
    const Figures floor = figures(floorMs), files = figures(filesMs);
    std::printf("  %d rows, %.2f MiB; no DISPLAY\n", rowCount, bytes.size() / 1048576.0);
    line("load + save (data and UID files), fresh process", floor);
    line("add with no copy running", files);
    std::printf("  add / (load + save): %.2fx (goal: <= 1.2x)\n", files.median / floor.median);

    // Where the add's time goes, medians over a few runs.
    std::vector<QByteArray> order;
    std::map<QByteArray, std::vector<double>> stepMs;
    for (int i = 0; i < 5; ++i) {
        restore();
        QByteArray out;
        timedRun(self, {QStringLiteral("--steps"), folder}, noDisplay, &out);
        for (const QByteArray &stepLine : out.split('\n')) {
            const QList<QByteArray> fields = stepLine.split('\t');
            if (fields.size() != 2)
                continue;
            if (!stepMs.count(fields.at(0)))
                order.push_back(fields.at(0));
            stepMs[fields.at(0)].push_back(fields.at(1).toDouble());
        }
    }
    std::printf("  of which, in one process (median of 5):\n");
    for (const QByteArray &name : order)
        line(("  " + name).constData(), figures(stepMs[name]));

    // --- add through the running copy, on the full-size list ------------
    // The running copy does for a request what the editor's OK does, on
    // every row; each task added is deleted again, untimed.
    restore();
    const auto [bigVersion, bigAdd] = throughRunningCopy(true, true);
    std::printf("\n  %d rows in the running copy\n", rowCount);
    line("--version (start-up and exit)", bigVersion);
    line("add through the running copy, 65,534 rows", bigAdd);
    std::printf("  the request beyond start-up: %.2f ms (goal: under 20 ms)\n", bigAdd.median - bigVersion.median);
    restore();
    const auto [queuedVersion, queuedAdd] = throughRunningCopy(true, false);
    line("add right after the delete's answer, 65,534 rows", queuedAdd);
    std::printf("  beyond start-up, behind the delete's save: %.2f ms\n", queuedAdd.median - queuedVersion.median);

    // Rows of the summary table tools/bench prints: figure, value, floor, unit, goal.
    std::printf("@|add through the running copy, short list|%.2f|%.2f|ms|<= floor + 20 (floor: --version)\n",
                add.median, version.median);
    std::printf("@|add through the running copy, 65,534 rows|%.2f|%.2f|ms|<= floor + 20 (floor: --version)\n",
                bigAdd.median, bigVersion.median);
    std::printf("@|add through the running copy, 65,534 rows, behind a save|%.2f|%.2f|ms|floor: --version\n",
                queuedAdd.median, queuedVersion.median);
    std::printf("@|add with no copy running, 65,534 rows|%.2f|%.2f|ms|<= 1.2x load + save\n",
                files.median, floor.median);
    return 0;
}
