// Snooze arithmetic: any amount text, unit and present moment either gives a
// moment within the years 1 to 9999 or fails with a conversion error.
#include "FuzzSupport.h"
#include "alarms/Snooze.h"
#include "platform/Errors.h"
#include <QTimeZone>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10)
        return 0;
    // qint8 gives units from -128 to 127, so units outside Minutes to Years reach NewMoment too
    // and must fail there.
    const int unit = qint8(data[0]);
    const bool local = data[1] & 1;
    static const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    static const qint64 last = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    const quint64 raw = qFromLittleEndian<quint64>(data + 2);
    // The remainder maps any 64-bit value onto a millisecond from the start of year 1 to the end
    // of 9999, UTC.
    const qint64 msecs = first + qint64(raw % quint64(last - first + 1));
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    // A local present moment carries the same clock face as the UTC one.
    const QDateTime now = local ? QDateTime(utc.date(), utc.time(), Qt::LocalTime) : utc;
    // A local clock face can be invalid; such inputs are skipped.
    if (!now.isValid())
        return 0;
    const QString amount = QString::fromLatin1(reinterpret_cast<const char *>(data + 10), qsizetype(size - 10));

    // A failed ParseAmount leaves parsed empty; the run then passes only if NewMoment throws too.
    std::optional<int> parsed;
    try {
        parsed = Snooze::ParseAmount(amount);
    } catch (const EConvertError &) {
    }
    QDateTime moment;
    try {
        moment = Snooze::NewMoment(now, amount, unit);
    } catch (const EConvertError &) {
        // Only a conversion error counts as a failure; any other exception leaves this function.
        return 0;
    }
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(unit >= Snooze::Minutes && unit <= Snooze::Years);
    FUZZ_CHECK(moment.isValid());
    FUZZ_CHECK(moment.date().year() >= 1 && moment.date().year() <= 9999);
    FUZZ_CHECK(moment.time().second() == 0 && moment.time().msec() == 0);
    FUZZ_CHECK(moment.timeSpec() == now.timeSpec());
    if (!local) {
        // base is now cut to the minute: 10:15:42.500 gives 10:15:00, so an amount of 0 must land
        // on exactly 10:15:00.
        const QDateTime base(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC);
        FUZZ_CHECK(*parsed > 0 ? moment >= base : true);
        FUZZ_CHECK(*parsed < 0 ? moment <= base : true);
        FUZZ_CHECK(*parsed == 0 ? moment == base : true);
    }
    return 0;
}
