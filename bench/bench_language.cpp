// Reading a language file: the shipped-size file, and 50 MB files of what a
// language file should never be. Prints milliseconds, the median of runs.
#include "i18n/Language.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Loads the file `runs` times, sorts the load times and returns the middle one; with 21 runs that
// is the eleventh fastest.
static double medianMs(const QString &path, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const LanguageTexts texts(path);
        // The constructor alone is timed, and nanoseconds divided by 1e6 give milliseconds.
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Reads one text from each load, so the timed object is used; an empty line is printed
        // only when that text is null.
        if (texts.text(TextId::PopupNew).isNull())
            std::puts("");
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

static void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed open or a short write is reported on stderr, and the run goes on.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr qsizetype Big = 50 * 1024 * 1024;

    QByteArray small;
    // One section header and one key line for every TextId, each with the same value, gives a file
    // of the shipped size.
    for (int i = 0; i < int(TextId::Count); ++i) {
        const TextEntry &e = Texts::Entry(TextId(i));
        small += '[' + e.section.toUtf8() + "]\n" + e.key.toUtf8() + "=Some text\n";
    }
    write(dir.filePath(QStringLiteral("small.lng")), small);

    QByteArray lines;
    lines.reserve(Big);
    // The block repeats until the size reaches 50 MB, so the last block can take it a little past.
    while (lines.size() < Big)
        lines += "[MainDialog]\nSomeKey=some text that is not a key of ours\n";
    write(dir.filePath(QStringLiteral("lines.lng")), lines);
    // A single header, then one 50 MB line of 'x' as PopupNew's value.
    write(dir.filePath(QStringLiteral("oneline.lng")), "[MainDialog]\nPopupNew=" + QByteArray(Big, 'x'));
    QByteArray binary(Big, '\0');
    for (qsizetype i = 0; i < Big; ++i)
        binary[i] = char((i * 2654435761u) >> 13);
    write(dir.filePath(QStringLiteral("binary.lng")), binary);

    // The small file is timed over 21 runs, each 50 MB file over 11.
    std::printf("language file, %d keys, %lld bytes: %.3f ms\n", int(TextId::Count), qlonglong(small.size()),
                medianMs(dir.filePath(QStringLiteral("small.lng")), 21));
    std::printf("language file, 50 MB of short lines: %.3f ms\n", medianMs(dir.filePath(QStringLiteral("lines.lng")), 11));
    std::printf("language file, 50 MB in one line: %.3f ms\n", medianMs(dir.filePath(QStringLiteral("oneline.lng")), 11));
    std::printf("language file, 50 MB of binary: %.3f ms\n", medianMs(dir.filePath(QStringLiteral("binary.lng")), 11));
    return 0;
}
