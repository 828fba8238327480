// Date and time texts under several format sets: text to date, time and
// date-time, and the round trip value -> text -> value for what converts.
#include "FuzzSupport.h"
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include <QtEndian>

namespace {

using DateTexts::Formats;

// Builds one format set; am and pm default to the English markers, and month and day names stay
// empty unless set afterwards.
Formats makeFormats(const char *date, const char *time, const char *am = "AM", const char *pm = "PM")
{
    Formats f;
    f.dateFormat = date;
    f.timeFormat = time;
    f.am = QString::fromUtf8(am);
    f.pm = QString::fromUtf8(pm);
    return f;
}

const QList<Formats> &formatSets()
{
    // Built once on first use and shared by every input; data[0] picks among the sets by modulo.
    static const QList<Formats> sets = [] {
        QList<Formats> s;
        s << makeFormats("%m/%d/%y", "%H:%M:%S");                 // the C locale
        s << makeFormats("%d.%m.%Y", "%H:%M:%S");                 // sk_SK
        s << makeFormats("%m/%d/%Y", "%r");                       // en_US, 12-hour
        Formats named = makeFormats("%A %e. %B %Y", "%k:%M", "dop.", "odp.");
        named.monthNames = QStringList{QStringLiteral("január"), QStringLiteral("február"), QStringLiteral("marec"),
                                       QStringLiteral("apríl"), QStringLiteral("máj"), QStringLiteral("jún"),
                                       QStringLiteral("júl"), QStringLiteral("august"), QStringLiteral("september"),
                                       QStringLiteral("október"), QStringLiteral("november"), QStringLiteral("december")};
        named.dayNames = QStringList{QStringLiteral("nedeľa"), QStringLiteral("pondelok"), QStringLiteral("utorok"),
                                     QStringLiteral("streda"), QStringLiteral("štvrtok"), QStringLiteral("piatok"),
                                     QStringLiteral("sobota")};
        s << named;                                                // %e, names, no seconds
        s << makeFormats("%Y.%m.%d.", "kl. %I.%M %p", "de.", "du."); // literal text, 12-hour
        return s;
    }();
    return sets;
}

// %r prints seconds too, so a set has seconds when its time format has %S or is %r itself; the
// others here keep hours and minutes only.
bool withSeconds(const Formats &f) { return f.timeFormat.contains("%S") || f.timeFormat == "%r"; }

template <typename T, typename Convert>
std::optional<T> tryConvert(Convert convert, const QString &text)
{
    // An EConvertError becomes an empty optional, so refused texts are skipped while any other
    // exception still stops the run.
    try {
        return convert(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

void dateRoundTrip(const QDate &date)
{
    // A date must come back exactly from its own text.
    const QString text = DateTexts::DateToStr(date);
    const auto back = tryConvert<QDate>(DateTexts::StrToDate, text);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == date);
}

void timeRoundTrip(const QTime &time, bool seconds)
{
    // The text must be stable; the time itself is compared only when seconds are written, with
    // milliseconds dropped: 10:20:30.456 must read back as 10:20:30.
    const QString text = DateTexts::TimeToStr(time);
    const auto back = tryConvert<QTime>(DateTexts::StrToTime, text);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(DateTexts::TimeToStr(*back) == text);
    if (seconds)
        FUZZ_CHECK(*back == QTime(time.hour(), time.minute(), time.second()));
}

void dateTimeRoundTrip(const QDateTime &moment, bool seconds)
{
    const QString text = DateTexts::DateTimeToStr(moment);
    const auto back = tryConvert<QDateTime>(DateTexts::StrToDateTime, text);
    FUZZ_CHECK(back.has_value());
    // Not the text again: without seconds in the format, a moment seconds
    // past midnight is written with its time and read back as midnight,
    // which is written without one.
    FUZZ_CHECK(back->date() == moment.date());
    const QTime t = moment.time();
    // Without seconds only hours and minutes must match: 10:20:30 must read back as 10:20.
    FUZZ_CHECK(back->time() == (seconds ? QTime(t.hour(), t.minute(), t.second()) : QTime(t.hour(), t.minute())));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // data[0] picks the format set and data[1] the operation: 0 date, 1 time, 2 date-time, 3 round
    // trips from values.
    if (size < 2)
        return 0;
    const Formats &formats = formatSets().at(data[0] % formatSets().size());
    DateTexts::setFormats(formats);
    const bool seconds = withSeconds(formats);
    const int op = data[1] % 4;
    data += 2;
    size -= 2;

    if (op == 3) {
        // From values: every date of the years 1 to 9999 and every time of
        // day must come back from its own text.
        if (size < 8)
            return 0;
        const qint64 first = QDate(1, 1, 1).toJulianDay();
        const qint64 last = QDate(9999, 12, 31).toJulianDay();
        // Eight little-endian bytes: the first four pick a day by modulo over the whole range, the
        // next four a millisecond of the day below 86400000.
        const QDate date = QDate::fromJulianDay(first + qFromLittleEndian<quint32>(data) % (last - first + 1));
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(qFromLittleEndian<quint32>(data + 4) % 86400000));
        dateRoundTrip(date);
        timeRoundTrip(time, seconds);
        dateTimeRoundTrip(QDateTime(date, time), seconds);
        return 0;
    }

    // The other operations read the rest as UTF-8 text; whatever converts must be valid and
    // survive its own round trip.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (op == 0) {
        if (const auto date = tryConvert<QDate>(DateTexts::StrToDate, text)) {
            FUZZ_CHECK(date->isValid());
            dateRoundTrip(*date);
        }
    } else if (op == 1) {
        if (const auto time = tryConvert<QTime>(DateTexts::StrToTime, text)) {
            FUZZ_CHECK(time->isValid());
            timeRoundTrip(*time, seconds);
        }
    } else {
        if (const auto moment = tryConvert<QDateTime>(DateTexts::StrToDateTime, text)) {
            FUZZ_CHECK(moment->isValid());
            dateTimeRoundTrip(*moment, seconds);
        }
    }
    return 0;
}
