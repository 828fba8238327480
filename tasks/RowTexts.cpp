/*
 * Reads and writes a TaskRow's stored bytes. Readers decode through TextCodec and treat a sub-text
 * the row lacks as empty. Writers encode and grow SubItems as needed. The date readers hand the
 * decoded texts to DateTexts.
 */
#include "tasks/RowTexts.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"

namespace RowTexts {
namespace {
QByteArray &sub(TaskRow &row, TaskRow::SubText which)
{
    // Pads with empty texts up to `which`, so writing a sub-text past the row's last one first
    // adds empty ones before it.
    while (row.SubItems.size() <= which)
        row.SubItems.append(QByteArray());
    return row.SubItems[which];
}
QString subText(const TaskRow &row, TaskRow::SubText which) { return TextCodec::decode(row.SubItems.value(which)); }
}

QString Text(const TaskRow &row) { return TextCodec::decode(row.Caption); }
QString DueText(const TaskRow &row) { return subText(row, TaskRow::Termin); }
void SetDueText(TaskRow &row, const QString &text) { sub(row, TaskRow::Termin) = TextCodec::encode(text); }
QString AlarmDateText(const TaskRow &row) { return subText(row, TaskRow::AlarmDate); }
QString AlarmTimeText(const TaskRow &row) { return subText(row, TaskRow::AlarmTime); }
bool HasAlarm(const TaskRow &row)
{
    // An alarm is set by its date text alone; a time without a date is no alarm.
    return row.SubItems.size() > TaskRow::AlarmDate && !row.SubItems.at(TaskRow::AlarmDate).isEmpty();
}

QDateTime AlarmMoment(const TaskRow &row)
{
    return DateTexts::StrToDateTime(AlarmDateText(row) + QLatin1Char(' ') + AlarmTimeText(row));
}

std::optional<QDate> DueDate(const TaskRow &row)
{
    const QByteArray &termin = row.SubItems.value(TaskRow::Termin);
    // Empty bytes mean no due date and skip decoding; a set text that does not read also gives
    // nothing.
    if (termin.isEmpty())
        return std::nullopt;
    return DateTexts::ReadDate(TextCodec::decode(termin));
}

std::optional<QDateTime> ReadAlarmMoment(const TaskRow &row)
{
    return DateTexts::ReadDateTime(AlarmDateText(row) + QLatin1Char(' ') + AlarmTimeText(row));
}

std::optional<QDateTime> ReadAlarmInstant(const TaskRow &row)
{
    // Remembered by the stored bytes: decoding them is most of the cost of
    // a schedule rebuilt from remembered moments.
    static const QByteArray none;
    // A sub-text the row lacks is the static empty array, so both references stay valid.
    const auto sub = [&row](int i) -> const QByteArray & { return row.SubItems.size() > i ? row.SubItems.at(i) : none; };
    const QByteArray &date = sub(TaskRow::AlarmDate);
    const QByteArray &time = sub(TaskRow::AlarmTime);
    QByteArray key;
    key.reserve(date.size() + 1 + time.size());
    // The zero byte between them keeps where the date ends and the time begins in the key.
    key.append(date).append('\0').append(time);
    return DateTexts::ReadMomentRemembered(
        key, [&row] { return AlarmDateText(row) + QLatin1Char(' ') + AlarmTimeText(row); });
}

QStringList UnreadableDates(const TaskRow &row)
{
    QStringList dates;
    // A due date is only checked when one is stored.
    if (!row.SubItems.value(TaskRow::Termin).isEmpty() && !DueDate(row))
        dates << QStringLiteral("due date '%1'").arg(DueText(row));
    if (HasAlarm(row) && !ReadAlarmMoment(row))
        dates << QStringLiteral("alarm '%1 %2'").arg(AlarmDateText(row), AlarmTimeText(row));
    return dates;
}

void SetAlarm(TaskRow &row, const QDate &date, const QTime &time)
{
    sub(row, TaskRow::AlarmDate) = TextCodec::encode(DateTexts::DateToStr(date));
    sub(row, TaskRow::AlarmTime) = TextCodec::encode(DateTexts::TimeToStr(time));
}

void ClearAlarm(TaskRow &row)
{
    // The entries are emptied, not removed, so HasAlarm turns false through the empty date; the
    // bell is reset with them.
    sub(row, TaskRow::AlarmDate).clear();
    sub(row, TaskRow::AlarmTime).clear();
    row.ImageIndex = TaskRow::NoAlarm;
}
}
