// Writes the built-in Slovak texts as a language file, so that Slovak can be
// picked back from the language list like any shipped language. The texts
// come from the one table in i18n/Texts.cpp; the layout is the shipped
// files': each section once, in the order it first appears in the table, with
// all its keys, a blank line between sections, UTF-8 without a byte order
// mark, LF line ends. Usage: make_language_file OUTPUT.lng
#include "i18n/Texts.h"
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

// The reader trims blanks and strips one pair of enclosing quotes; a text that
// would lose either is written in double quotes, which the reader removes.
QString valueText(const QString &text)
{
    const bool trimmed = text.trimmed() == text;
    const bool quoted = text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front();
    return trimmed && !quoted ? text : u'"' + text + u'"';
}

}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_language_file OUTPUT.lng\n");
        return 2;
    }
    QStringList sections;
    for (int i = 0; i < int(TextId::Count); ++i) {
        const QString section = Texts::Entry(TextId(i)).section.toString();
        if (!sections.contains(section))
            sections << section;
    }
    QByteArray bytes;
    for (const QString &section : sections) {
        if (!bytes.isEmpty())
            bytes += '\n';
        bytes += '[' + section.toUtf8() + "]\n";
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            if (e.section != section)
                continue;
            const QString text = e.builtin.toString();
            if (text.contains(u'\n') || text.contains(u'\r')) {
                std::fprintf(stderr, "make_language_file: %s/%s spans lines, which a language file cannot hold\n",
                             qPrintable(section), qPrintable(e.key.toString()));
                return 1;
            }
            bytes += e.key.toUtf8() + '=' + valueText(text).toUtf8() + '\n';
        }
    }
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "make_language_file: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
