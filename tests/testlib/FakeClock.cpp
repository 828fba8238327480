/*
 * Stands in for the system clock while it exists: a held wall time and a monotonic offset are laid
 * over the system readings, and each change emits a signal for wall-clock timers.
 */
#include "testlib/FakeClock.h"

FakeClock::FakeClock()
{
    // A second clock would be given back by whichever went first, under the
    // other's feet.
    if (ClockSeam::installed())
        qFatal("FakeClock: a test clock is in place already");
    ClockSeam::install(this);
}

FakeClock::~FakeClock()
{
    reset();
    ClockSeam::install(nullptr);
}

void FakeClock::set(const QDateTime &moment)
{
    m_wall = moment;
    emit Clock::changes()->jumped();
}

void FakeClock::advance(qint64 ms)
{
    if (!m_wall)
        m_wall = ClockSource::now();
    m_wall = m_wall->addMSecs(ms);
    m_monotonicOffset += ms;
    emit Clock::changes()->advanced();
}

void FakeClock::reset()
{
    // Jumped is emitted only when a wall time was held; a clock already reading the system shows
    // no jump.
    const bool wasHeld = m_wall.has_value();
    m_wall.reset();
    m_monotonicOffset = 0;
    if (wasHeld)
        emit Clock::changes()->jumped();
}

QDateTime FakeClock::now() const { return m_wall ? *m_wall : ClockSource::now(); }
qint64 FakeClock::monotonicMs() const { return ClockSource::monotonicMs() + m_monotonicOffset; }
