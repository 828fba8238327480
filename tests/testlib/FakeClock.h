#pragma once
// The test clock. Making one puts it in place of the system clock and
// destroying it gives the system clock back; one at a time. Until it is set
// or advanced it reads the system clock, so a test that never moves it sees
// real time. Timers on the wall clock follow every move, when the event loop
// next runs.
#include "platform/Clock.h"
#include "platform/ClockSeam.h"
#include <optional>

class FakeClock final : public ClockSource {
public:
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    // Freezes wall time at `moment` and leaves the monotonic clock alone, as
    // a user setting the system clock would, or a machine waking from sleep.
    void set(const QDateTime &moment);
    // Time goes by: both clocks move (wall time from the system's, if it was
    // not held yet).
    void advance(qint64 ms);
    // Back to reading the system clock; still in place.
    void reset();

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    bool holdsWallTime() const override { return m_wall.has_value(); }

private:
    std::optional<QDateTime> m_wall;
    qint64 m_monotonicOffset = 0;
};
