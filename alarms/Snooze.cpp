#include "alarms/Snooze.h"
#include "support/Errors.h"
// Placeholder until the snooze arithmetic lands.
namespace Snooze {
QDateTime NewMoment(const QDateTime &now, const QString &amountText, int)
{
    bool ok = false;
    const int amount = amountText.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(amountText));
    QDateTime base(now.date(), QTime(now.time().hour(), now.time().minute()));
    return base.addSecs(qint64(amount) * 60);
}
}
