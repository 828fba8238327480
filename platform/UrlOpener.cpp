/*
 * Sends each address to the installed hook when one is set, otherwise to QDesktopServices.
 */
#include "platform/UrlOpener.h"
#include <QDesktopServices>

namespace UrlOpener {
static Hook &hook()
{
    static Hook h;
    return h;
}

void Open(const QUrl &url)
{
    if (hook()) {
        hook()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void SetTestHook(Hook h) { hook() = std::move(h); }
}
