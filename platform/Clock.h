#pragma once
// The one clock every part of the program asks for today and now. The
// program runs on the system clock; a test puts a clock of its own in its
// place (platform/ClockSeam.h, tests/testlib/FakeClock.h).
#include <QDateTime>
#include <QObject>

namespace Clock {
QDateTime now();            // local date and time
QDate today();              // local date
qint64 monotonicMs();       // never goes back; paces the alarm checks

// Whether a test's clock holds the wall time. The system's timers know
// nothing of that time: timers on the wall clock then wait for the moves
// changes() tells of instead.
bool isHeld();

// Told of every move of a test's clock, so that timers on the wall clock
// follow it as they follow the system's.
class Changes : public QObject {
    Q_OBJECT
signals:
    void jumped();     // wall time jumped, as when the system clock is set
    void advanced();   // time went by
};
Changes *changes();
}
