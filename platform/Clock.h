#pragma once
// The one clock every part of the program asks for today and now. Tests set
// it; the program runs on the system clock.
#include <QDateTime>

namespace Clock {
QDateTime now();            // local date and time
QDate today();              // local date
qint64 monotonicMs();       // never goes back; paces the alarm checks

// Test control. set() freezes wall time at the given moment and leaves the
// monotonic clock alone (as a user setting the system clock would);
// advance() moves both; reset() returns to the system clock.
void set(const QDateTime &moment);
void advance(qint64 ms);
void reset();
bool isSet();
}
