#pragma once
// Matching a task against what the person types into the list's filter
// field: both sides are folded first, so that case and accents never stand
// in the way ("ulo" finds "Úloha", "cesky" finds "Česky").
#include <QString>
#include <QStringView>

namespace TaskFilter {
// One code unit folded: lower case, a Latin letter without its accents
// (á ä č ď é ě í ĺ ľ ň ó ô ŕ ř š ť ú ů ý ž and the rest of Latin-1 and
// Latin Extended-A and -B); line breaks become blanks. A combining accent
// folds to nothing (0).
char16_t FoldChar(char16_t c);
QString Fold(QStringView text);

// A row's text and due date folded into one string to match against; the
// two are kept apart so that no match spans both.
QString FoldRow(QStringView text, QStringView dueText);

// Whether a row folded by FoldRow holds the folded filter; an empty filter
// holds for every row.
inline bool Matches(const QString &foldedRow, const QString &foldedFilter)
{
    return foldedFilter.isEmpty() || foldedRow.contains(foldedFilter);
}
}
