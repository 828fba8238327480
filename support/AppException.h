#pragma once
// The handler of unexpected failures: appends a line to "error.log" in the
// program folder and shows ErrorText. Safe to call from any event: inside a
// paint event the line is written at once and the box follows the event.
#include "platform/Errors.h"
#include <exception>

void AppException(const Exception &e);
void AppException(const QString &kind, const QString &message);

// Runs `f`, handing any failure to AppException. Our event handlers run
// their work through this so that no exception crosses Qt's event dispatch.
// Returns false when `f` failed.
template <typename F>
bool Guarded(F &&f)
{
    try {
        f();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        AppException(e);
    } catch (const std::exception &e) {
        AppException(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace AppExceptionState {
// Paint events in progress (kept by the application's event dispatch).
inline int paintDepth = 0;
}
