#pragma once
// The one clock every part of the program asks for today and now. Tests set
// it; the program runs on the system clock.
#include <QDateTime>
#include <QObject>

namespace Clock {
QDateTime now();            // local date and time
QDate today();              // local date
qint64 monotonicMs();       // never goes back; paces the alarm checks

// Test control. set() freezes wall time at the given moment and leaves the
// monotonic clock alone (as a user setting the system clock would, or a
// machine waking from sleep); advance() moves both; reset() returns to the
// system clock.
void set(const QDateTime &moment);
void advance(qint64 ms);
void reset();
bool isSet();

// Told of every move made through the test control, so that timers on the
// wall clock follow a clock that tests set instead of the system's.
class Changes : public QObject {
    Q_OBJECT
signals:
    void jumped();     // set() or reset(): wall time jumped, as when the system clock is set
    void advanced();   // advance(): time went by
};
Changes *changes();
}
