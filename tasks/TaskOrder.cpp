#include "tasks/TaskOrder.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>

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

namespace {

// Sort keys as numbers that order exactly as their texts do under
// CompareText. A key text is "yyyy<sep>mm<sep>dd" of one length while the
// year has four digits, so the texts order by year, then by the separator
// (which matters only against a sentinel, whose separator is '.'), then by
// month and day. A year outside 0..9999 changes the text's length: the
// texts themselves are compared then.
class Keys {
public:
    explicit Keys(bool noTerminSortEnd)
        : m_noTerminSortEnd(noTerminSortEnd)
        , m_sep(upperAscii(DateTexts::SortKeySeparator().unicode()))
    {
    }

    // The key of a row; nullopt when only the text key orders it right.
    std::optional<qint64> of(const TaskRow &row)
    {
        const QByteArray &termin = row.SubItems.value(TaskRow::Termin);
        // Sorted rows mostly repeat the due date of the row before, and
        // converting the text is most of the work.
        if (m_last && termin == m_lastTermin)
            return m_last;
        auto known = m_known.constFind(termin);
        if (known == m_known.cend())
            known = m_known.insert(termin, number(row));
        m_lastTermin = termin;
        m_last = *known;
        return m_last;
    }

private:
    std::optional<qint64> number(const TaskRow &row) const
    {
        const std::optional<QDate> due = RowTexts::DueDate(row);
        if (!due)
            return pack(m_noTerminSortEnd ? 2100 : 1900, '.', 1, 1);
        if (due->year() < 0 || due->year() > 9999)
            return std::nullopt;
        return pack(due->year(), m_sep, due->month(), due->day());
    }
    static qint64 pack(int year, ushort sep, int month, int day)
    {
        return ((qint64(year) * 65536 + sep) * 16 + month) * 32 + day;
    }

    bool m_noTerminSortEnd;
    ushort m_sep;
    QHash<QByteArray, std::optional<qint64>> m_known;
    QByteArray m_lastTermin;
    std::optional<qint64> m_last;
};

// Every row's number key, or nothing when some row needs its text key.
std::optional<QList<qint64>> numberKeys(const QList<TaskRow> &rows, bool noTerminSortEnd)
{
    Keys keys(noTerminSortEnd);
    QList<qint64> out;
    out.reserve(rows.size());
    for (const TaskRow &r : rows) {
        const std::optional<qint64> key = keys.of(r);
        if (!key)
            return std::nullopt;
        out.append(*key);
    }
    return out;
}

void sortByTexts(TaskModel &model, bool noTerminSortEnd)
{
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

void SortRows(TaskModel &model, bool noTerminSortEnd)
{
    // The keys are worked out once; the order is the one the row comparison
    // gives, since undated rows compare with each other as equal and with
    // dated rows by the sentinel, just as their keys do.
    const std::optional<QList<qint64>> keys = numberKeys(model.rows(), noTerminSortEnd);
    if (!keys) {
        sortByTexts(model, noTerminSortEnd);
    } else if (!std::is_sorted(keys->cbegin(), keys->cend())) {
        QList<int> order(keys->size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys->at(a) < keys->at(b); });
        model.reorder(order);
    }
    model.setInOrder(noTerminSortEnd);
}

namespace {
// Where the row with `key`, standing at `row`, goes among the other rows:
// after those with a smaller key, or the same key and a smaller index.
// The others are in order, so those form a run: a binary search over them,
// by their index among the others, finds where it ends.
template <typename Other>
std::optional<int> placeAmong(Keys &keys, qint64 key, int row, int others, const Other &other)
{
    int lo = 0, hi = others;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const std::optional<qint64> k = keys.of(other(mid));
        if (!k)
            return std::nullopt;
        if (*k < key || (*k == key && mid < row))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
}

void PlaceRow(TaskModel &model, int row, bool noTerminSortEnd)
{
    Keys keys(noTerminSortEnd);
    const std::optional<qint64> key = keys.of(model.row(row));
    const auto other = [&](int j) -> const TaskRow & { return model.row(j < row ? j : j + 1); };
    const std::optional<int> to = key ? placeAmong(keys, *key, row, model.count() - 1, other) : std::nullopt;
    if (!to) {
        SortRows(model, noTerminSortEnd);
        return;
    }
    model.moveTask(row, *to);
    model.setInOrder(noTerminSortEnd);
}

std::optional<int> PlaceOf(const TaskModel &model, const TaskRow &row, bool noTerminSortEnd)
{
    Keys keys(noTerminSortEnd);
    const std::optional<qint64> key = keys.of(row);
    if (!key)
        return std::nullopt;
    // As if appended: after every row of the same key.
    return placeAmong(keys, *key, model.count(), model.count(), [&](int j) -> const TaskRow & { return model.row(j); });
}

}
