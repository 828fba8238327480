/*
 * Chooses xcb only when QT_QPA_PLATFORM is blank and DISPLAY is set; applyToEnvironment writes
 * that choice into the environment and reports whether it did.
 */
#include "platform/QtPlatformChoice.h"
#include <QtGlobal>

namespace QtPlatformChoice {

QByteArray preferred(const QByteArray &qpaPlatform, const QByteArray &display)
{
    if (!qpaPlatform.trimmed().isEmpty() || display.trimmed().isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

bool applyToEnvironment()
{
    const QByteArray choice = preferred(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
    if (choice.isEmpty())
        return false;
    qputenv("QT_QPA_PLATFORM", choice);
    return true;
}

}
