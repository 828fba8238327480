#include "platform/Clock.h"
#include <QElapsedTimer>
#include <optional>

namespace {
std::optional<QDateTime> g_fixedWall;
qint64 g_monotonicOffset = 0;

QElapsedTimer &systemMonotonic()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer;
}
}

namespace Clock {
QDateTime now() { return g_fixedWall ? *g_fixedWall : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
qint64 monotonicMs() { return systemMonotonic().elapsed() + g_monotonicOffset; }

void set(const QDateTime &moment)
{
    g_fixedWall = moment;
    emit changes()->jumped();
}
void advance(qint64 ms)
{
    if (!g_fixedWall)
        g_fixedWall = QDateTime::currentDateTime();
    g_fixedWall = g_fixedWall->addMSecs(ms);
    g_monotonicOffset += ms;
    emit changes()->advanced();
}
void reset()
{
    const bool wasSet = g_fixedWall.has_value();
    g_fixedWall.reset();
    g_monotonicOffset = 0;
    if (wasSet)
        emit changes()->jumped();
}
bool isSet() { return g_fixedWall.has_value(); }

Changes *changes()
{
    static Changes instance;
    return &instance;
}
}
