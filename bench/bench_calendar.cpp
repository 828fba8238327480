// Export and import of a full list through an .ics file: 65,535 typical
// tasks written as one calendar, then read into an empty list, with the time
// of each step and the process's peak memory. Prints figures; never fails
// because a figure is high.
#include "BenchRows.h"
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Reads VmHWM, the kernel's peak resident size in kB, from the line "VmHWM:   123456 kB", giving
// 123456. Returns -1 when the file cannot be opened or has no such line, so the printed figure
// comes out just below zero instead of stopping the run.
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Fixed formats, so the run does not depend on the session's locale; they match the dd.MM.yyyy
    // and HH:mm:00 texts that typicalRows writes.
    DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
    QTemporaryDir dir;
    // Separate folders, so the importing Organizer starts from an empty list with files of its
    // own.
    const QString from = dir.filePath(QStringLiteral("from/")), to = dir.filePath(QStringLiteral("to/"));
    QDir().mkpath(from);
    QDir().mkpath(to);
    const QString file = dir.filePath(QStringLiteral("tasks.ics"));

    Organizer source(from);
    source.KeepNoSchedule();
    source.Tasks().replaceAll(BenchRows::typicalRows(TaskFile::MaxRows));
    // The final check compares rows in order, so the source is put into the list's order before
    // anything is written.
    source.SortRows();

    std::printf("bench_calendar: %d tasks through an .ics file\n\n", TaskFile::MaxRows);
    QElapsedTimer t;
    t.start();
    source.ExportTasks(file);
    const double exportMs = double(t.nsecsElapsed()) / 1e6;
    // The second export is timed apart; the printed labels tell the two exports apart.
    t.restart();
    source.ExportTasks(file);
    const double againMs = double(t.nsecsElapsed()) / 1e6;
    const qint64 size = QFile(file).size();

    Organizer target(to);
    target.KeepNoSchedule();
    t.restart();
    const Organizer::ImportCounts counts = target.ImportTasks(file);
    const double importMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // Every UID is known on the second import, so its count of interest is updated, not added.
    const Organizer::ImportCounts again = target.ImportTasks(file);
    const double reimportMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("  %-46s %10.1f MiB\n", "file", size / 1048576.0);
    std::printf("  %-46s %10.1f ms\n", "export (VTODOs made new)", exportMs);
    std::printf("  %-46s %10.1f ms\n", "export again (from the kept VTODOs)", againMs);
    std::printf("  %-46s %10.1f ms   (%d added)\n", "import into an empty list", importMs, counts.added);
    std::printf("  %-46s %10.1f ms   (%d changed)\n", "import again (every UID known)", reimportMs, again.updated);
    // VmHWM never falls, so this peak covers both Organizers and every step above.
    std::printf("  %-46s %10.1f MiB\n", "peak resident memory of the process", peakKiB() / 1024.0);
    std::printf("  %-46s %10s\n", "same rows after the round trip",
                target.Tasks().rows() == source.Tasks().rows() ? "yes" : "NO");
    return 0;
}
