/*
 * Reads from an installed source when there is one, else from the system clock.
 */
#include "platform/Clock.h"
#include "platform/ClockSeam.h"
#include <QElapsedTimer>

namespace {
ClockSource *g_source = nullptr;

QElapsedTimer &systemMonotonic()
{
    // Started on first use, so system monotonic readings count milliseconds from the first call.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer;
}
}

QDateTime ClockSource::now() const { return QDateTime::currentDateTime(); }
qint64 ClockSource::monotonicMs() const { return systemMonotonic().elapsed(); }

namespace ClockSeam {
void install(ClockSource *source) { g_source = source; }
ClockSource *installed() { return g_source; }
}

namespace Clock {
QDateTime now() { return g_source ? g_source->now() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
qint64 monotonicMs() { return g_source ? g_source->monotonicMs() : systemMonotonic().elapsed(); }
// False whenever no source is installed.
bool isHeld() { return g_source && g_source->holdsWallTime(); }

Changes *changes()
{
    static Changes instance;
    return &instance;
}
}
