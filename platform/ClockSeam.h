#pragma once
// The seam a test's clock goes in by. Only tests include this header (the
// clock they make is tests/testlib/FakeClock) and Clock.cpp, which keeps it;
// no other file of the program does, so the program always runs on the
// system clock.
#include <QDateTime>

// What Clock reads the time from. The defaults are the system's clocks, so
// that a source can build on them.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual QDateTime now() const;
    virtual qint64 monotonicMs() const;
    // True while the source holds the wall time itself (Clock::isHeld). It
    // then tells every move through Clock::changes().
    virtual bool holdsWallTime() const { return false; }
};

namespace ClockSeam {
// Clock reads `source` from now on; nullptr gives the system clock back. The
// source stays alive while it is installed.
void install(ClockSource *source);
ClockSource *installed();
}
