// Memory and time of the readers on hostile files: how many times the file's
// own size a reader takes on top of what the process held before, and how
// long it runs. Each case runs in a fresh process of its own so that its
// peak is its own. Prints figures; never fails because a figure is high.
//
// Usage: bench_hostile_files [megabytes]   (default 100; the size of the big files)
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include "platform/Errors.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Used by both the parent and the child; a child that ends here exits with 2, which also stops the
// parent in measure.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_hostile_files: %s\n", what);
    std::exit(2);
}

// Resident and peak resident size in KiB, from the kernel's own account.
qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        fail("no /proc/self/status");
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    // fail never returns, so no return value is needed after the loop.
    fail("no such status field");
}

void put16(QByteArray &out, quint16 v)
{
    // Counts and lengths go into the test files as 16-bit little-endian values.
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write a test file");
}

// Rows of 65535 empty sub-texts each, as many as fit in `size` bytes.
QByteArray manyEmptySubTexts(qsizetype size)
{
    // The bytes of one row as appended below: 2 + 1 + 4 + 2, then 65535 zero 16-bit lengths,
    // 131079 bytes in all.
    const qsizetype rowBytes = 2 + 1 + 4 + 2 + 65535 * 2;
    // 18 bytes are kept back before dividing; with the default 100 MiB, (104857600 - 18) / 131079
    // gives 799 rows, and the cast cannot overflow because the count is capped at MaxRows.
    const quint16 rows = quint16(qMin<qsizetype>(TaskFile::MaxRows, (size - 18) / rowBytes));
    QByteArray out(TaskFile::Magic, TaskFile::MagicSize);
    put16(out, rows);
    QByteArray row;
    put16(row, 65535);
    row.append('\0');
    row.append("\xff\xff\xff\xff", 4);
    put16(row, 0);
    row.append(QByteArray(65535 * 2, '\0'));
    out.reserve(out.size() + rows * row.size());
    for (int i = 0; i < rows; ++i)
        out.append(row);
    return out;
}

// Counts and lengths at their highest, backed by one megabyte.
QByteArray countsPromisingGigabytes()
{
    // About one megabyte of bytes behind counts and a length at 65535, the highest 16-bit value; a
    // reader that reserved by the counts would show it in the multiple.
    QByteArray out(TaskFile::Magic, TaskFile::MagicSize);
    put16(out, 65535);
    put16(out, 65535);
    out.append('\0');
    out.append("\xff\xff\xff\xff", 4);
    put16(out, 65535);
    out.append(QByteArray(1 << 20, 'x'));
    return out;
}

// Only whole pieces are appended, so the result never exceeds size; "Key=Value\r\n" (11 bytes) in
// 100 MiB gives 9532509 pieces.
QByteArray repeated(const QByteArray &piece, qsizetype size)
{
    QByteArray out;
    out.reserve(size);
    while (out.size() + piece.size() <= size)
        out.append(piece);
    return out;
}

// The child: one case on one file; prints "<ms> <peak growth KiB>".
int runCase(const QByteArray &which, const QString &path)
{
    // Fixed formats, so the date case does not depend on the session's locale.
    DateTexts::Formats formats;
    formats.dateFormat = "%d.%m.%Y";
    formats.timeFormat = "%H:%M:%S";
    DateTexts::setFormats(formats);
    // Taken after the setup above, so the figure is what the reader itself adds.
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    if (which == "data") {
        TaskModel model;
        (void)TaskFile::Load(model, path);
    } else if (which == "ini") {
        const IniFile ini(path);
        (void)SettingsFile::ReadSettingsSection(ini);
        (void)ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, 0);
    } else if (which == "ics") {
        Organizer core(QFileInfo(path).absolutePath() + QLatin1Char('/'));
        core.KeepNoSchedule();
        // A refusal by exception is an expected outcome. Both outcomes go to stderr, so stdout
        // keeps only the two figures that measure parses.
        try {
            const Organizer::ImportCounts counts = core.ImportTasks(path);
            std::fprintf(stderr, "  (added %d, skipped %d%s)\n", counts.added, counts.skipped,
                         counts.tooMany ? ", refused: too many" : "");
        } catch (const Exception &e) {
            std::fprintf(stderr, "  (refused: %s)\n", e.what());
        }
    } else if (which == "date") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fail("cannot read the date text");
        const QString text = QString::fromUtf8(f.readAll());
        // A megabyte of repeated dates is not expected to convert; the case measures the cost, so
        // the error is swallowed.
        try {
            (void)DateTexts::StrToDateTime(text);
        } catch (const EConvertError &) {
        }
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Peak growth is VmHWM minus the VmRSS taken before; with 20000 before and a peak of 120000,
    // it prints 100000.
    std::printf("%.1f %lld\n", ms, static_cast<long long>(statusKiB("VmHWM:") - before));
    return 0;
}

void measure(const char *name, const char *which, const QString &path)
{
    const qint64 size = QFile(path).size();
    QProcess child;
    // Runs this same executable with --case, so each case starts from a fresh process and its peak
    // is its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), QString::fromLatin1(which), path});
    // There is no time limit, and a nonzero exit of any case stops the whole benchmark.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        fail("a case failed");
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    const double ms = out.value(0).toDouble();
    const double kib = out.value(1).toDouble();
    // The multiple is the peak growth in bytes over the file's bytes; 200 MiB of growth on a 100
    // MiB file prints 2.00x.
    std::printf("  %-44s %9.1f %9.1f %9.1f %7.2fx\n", name, size / 1048576.0, ms, kib / 1024.0, kib * 1024.0 / size);
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--case")
        return runCase(argv[2], QString::fromLocal8Bit(argv[3]));
    // The argument is in megabytes; 0 or a non-number gives 0 from toInt, and qMax raises that to
    // 1 MiB.
    const qsizetype big = (argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 100) * qsizetype(1 << 20);

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    // One path serves every case; writeFile truncates it each time.
    const QString file = dir.filePath(QStringLiteral("case"));
    std::printf("bench_hostile_files: peak memory on top of the process's own, as a multiple of the file size\n\n");
    std::printf("  %-44s %9s %9s %9s %8s\n", "case", "file MiB", "ms", "peak MiB", "multiple");

    writeFile(file, manyEmptySubTexts(big));
    measure("data file: rows of 65535 empty sub-texts", "data", file);
    writeFile(file, countsPromisingGigabytes());
    measure("data file: counts promising gigabytes", "data", file);
    writeFile(file, repeated("\n", big));
    measure("INI file: empty lines only", "ini", file);
    // A fixed 1 MiB companion to the case above, so the two multiples can be compared across
    // sizes.
    writeFile(file, repeated("\n", 1 << 20));
    measure("INI file: a megabyte of empty lines", "ini", file);
    writeFile(file, "[Settings]\n" + repeated("Key=Value\r\n", big));
    measure("INI file: one section of short keys", "ini", file);
    writeFile(file, "[Settings]\nLanguage=" + QByteArray(1000000, 'x') + '\n');
    measure("INI file: a value of a million characters", "ini", file);
    // .ics files: read component by component, never as one libical tree.
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n";
    QByteArray todos = head;
    todos.reserve(big + 1024);
    // Stops 4096 bytes short of the size; the first 65000 VTODOs carry 1500-byte descriptions and
    // the rest 60 bytes.
    for (int i = 0; todos.size() < big - 4096; ++i)
        todos += "BEGIN:VTODO\r\nUID:" + QByteArray::number(i) + "\r\nSUMMARY:Task " + QByteArray::number(i)
            + "\r\nDUE;VALUE=DATE:20261224\r\nDESCRIPTION:" + QByteArray(i < 65000 ? 1500 : 60, 'd') + "\r\nEND:VTODO\r\n";
    writeFile(file, todos + "END:VCALENDAR\r\n");
    measure(".ics: VTODOs with long descriptions", "ics", file);
    todos = head;
    // A million VTODOs, whatever size was asked for.
    for (int i = 0; i < 1000000; ++i)
        todos += "BEGIN:VTODO\r\nUID:" + QByteArray::number(i) + "\r\nSUMMARY:t\r\nEND:VTODO\r\n";
    writeFile(file, todos + "END:VCALENDAR\r\n");
    measure(".ics: a million small VTODOs", "ics", file);
    todos = head;
    for (int i = 0; i < 1000000; ++i)
        todos += "BEGIN:VTODO\r\nUID:" + QByteArray::number(i) + "\r\nSUMMARY:t\r\nRRULE:FREQ=DAILY\r\nEND:VTODO\r\n";
    writeFile(file, todos + "END:VCALENDAR\r\n");
    measure(".ics: a million repeating VTODOs", "ics", file);
    writeFile(file, head + "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:t\r\nDESCRIPTION:" + QByteArray(big, 'd')
                        + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    measure(".ics: one VTODO with a huge DESCRIPTION", "ics", file);
    todos.clear();
    // "17.12.2026 " is 11 bytes, so 1 MiB holds 95325 copies.
    writeFile(file, repeated("17.12.2026 ", 1 << 20));
    measure("date text of a megabyte", "date", file);
    return 0;
}
