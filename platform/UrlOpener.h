#pragma once
// Hands an address to the desktop (xdg-open): a web page to the browser, a
// "mailto:" address to the mail program. Tests install a hook that watches
// the requests instead.
#include <QUrl>
#include <functional>

namespace UrlOpener {
// The desktop's answer is not waited for beyond the hand-over and not
// reported: a missing mail program is the desktop's business.
void Open(const QUrl &url);

using Hook = std::function<void(const QUrl &)>;
// A hook takes every request in place of the desktop; an empty hook removes it.
void SetTestHook(Hook hook);
}
