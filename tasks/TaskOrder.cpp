#include "tasks/TaskOrder.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include <QHash>
#include <algorithm>
#include <numeric>

namespace TaskOrder {

static inline ushort upperAscii(ushort c) { return (c >= 'a' && c <= 'z') ? ushort(c - 32) : c; }

int CompareText(const QString &s1, const QString &s2)
{
    const qsizetype n = qMin(s1.size(), s2.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ushort a = upperAscii(s1.at(i).unicode());
        const ushort b = upperAscii(s2.at(i).unicode());
        if (a != b)
            return int(a) - int(b);
    }
    return int(s1.size() - s2.size());
}

static QString sentinel(bool noTerminSortEnd)
{
    return noTerminSortEnd ? QStringLiteral("2100.01.01") : QStringLiteral("1900.01.01");
}

QString SortKey(const TaskRow &row, bool noTerminSortEnd)
{
    // A due date that does not read sorts as none, as it is shown: one such
    // row must not keep the rest of the list out of order.
    const std::optional<QDate> due = RowTexts::DueDate(row);
    return due ? DateTexts::SortKey(*due) : sentinel(noTerminSortEnd);
}

int ListView1Compare(const TaskRow &a, const TaskRow &b, bool noTerminSortEnd)
{
    const bool aDated = !a.SubItems.value(TaskRow::Termin).isEmpty();
    const bool bDated = !b.SubItems.value(TaskRow::Termin).isEmpty();
    if (!aDated && !bDated)
        return 0;
    return CompareText(SortKey(a, noTerminSortEnd), SortKey(b, noTerminSortEnd));
}

void SortRows(TaskModel &model, bool noTerminSortEnd)
{
    // The keys are worked out once; the order is the one the row comparison
    // gives, since undated rows compare with each other as equal and with
    // dated rows by the sentinel, just as their keys do.
    // Many rows share a due date, and converting the text is most of the
    // work, so each distinct text is converted once.
    const QList<TaskRow> &rows = model.rows();
    QList<QString> keys;
    keys.reserve(rows.size());
    QHash<QByteArray, QString> keyOfText;
    for (const TaskRow &r : rows) {
        const QByteArray &termin = r.SubItems.value(TaskRow::Termin);
        auto known = keyOfText.constFind(termin);
        if (known == keyOfText.cend())
            known = keyOfText.insert(termin, SortKey(r, noTerminSortEnd));
        keys.append(*known);
    }
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return CompareText(keys.at(a), keys.at(b)) < 0; });
    model.reorder(order);
}

}
