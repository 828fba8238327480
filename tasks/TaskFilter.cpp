#include "tasks/TaskFilter.h"
#include <array>

namespace TaskFilter {
namespace {
// Below this every code unit is looked up in a table made once from Qt's
// own character data; above it, only the case is folded.
constexpr char16_t TableEnd = 0x250;

char16_t baseLetter(char16_t c)
{
    // A canonical decomposition starts with the base letter (ǖ: ü + macron,
    // ü: u + diaeresis), so follow it down.
    for (;;) {
        const QChar ch(c);
        if (ch.decompositionTag() != QChar::Canonical)
            return c;
        const QString parts = ch.decomposition();
        if (parts.isEmpty() || parts.at(0).unicode() == c)
            return c;
        c = parts.at(0).unicode();
    }
}

const std::array<char16_t, TableEnd> &table()
{
    static const std::array<char16_t, TableEnd> folded = [] {
        std::array<char16_t, TableEnd> t{};
        for (char16_t c = 0; c < TableEnd; ++c)
            t[c] = baseLetter(QChar(c).toLower().unicode());
        t[u'\r'] = u' ';
        t[u'\n'] = u' ';
        t[u'\t'] = u' ';
        return t;
    }();
    return folded;
}

bool isCombiningAccent(char16_t c) { return c >= 0x300 && c < 0x370; }
}

char16_t FoldChar(char16_t c)
{
    if (c < TableEnd)
        return table()[c];
    if (isCombiningAccent(c))
        return 0;
    // Half of a pair that makes one character beyond the first 65,536:
    // left as it is, which matches it exactly.
    if (QChar::isSurrogate(c))
        return c;
    return QChar(c).toCaseFolded().unicode();
}

static void appendFolded(QString &out, QStringView text)
{
    const auto &t = table();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A stored line break is CR LF and shows as one blank in the list.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (c < TableEnd) {
            out.append(QChar(t[c]));
        } else if (const char16_t f = FoldChar(c)) {
            out.append(QChar(f));
        }
    }
}

QString Fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendFolded(out, text);
    return out;
}

QString FoldRow(QStringView text, QStringView dueText)
{
    QString out;
    out.reserve(text.size() + 1 + dueText.size());
    appendFolded(out, text);
    // The filter field is one line: no filter holds a line break.
    out.append(QLatin1Char('\n'));
    appendFolded(out, dueText);
    return out;
}
}
