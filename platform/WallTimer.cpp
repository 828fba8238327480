#include "platform/WallTimer.h"
#include "platform/Clock.h"
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

WallTimer::WallTimer(QObject *parent) : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WallTimer::readSystem);
    } else {
        qWarning("WallTimer: no timerfd (errno %d); timing by the event loop, without clock-change reports", errno);
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        connect(m_fallback, &QTimer::timeout, this, &WallTimer::fireIfDue);
    }
    // Queued: a test's clock move is taken up by the event loop, as a real
    // expiry would be, never in the middle of the code that moved it.
    connect(Clock::changes(), &Clock::Changes::jumped, this, &WallTimer::takeUpClockJump, Qt::QueuedConnection);
    connect(Clock::changes(), &Clock::Changes::advanced, this, &WallTimer::takeUpClockAdvance, Qt::QueuedConnection);
}

WallTimer::~WallTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WallTimer::arm(const QDateTime &moment)
{
    m_moment = moment;
    m_armed = true;
    if (Clock::isHeld()) {
        disarmSystem();
        QMetaObject::invokeMethod(this, &WallTimer::fireIfDue, Qt::QueuedConnection);
    } else {
        armSystem();
    }
}

void WallTimer::disarm()
{
    // Unarmed, the system timer holds nothing to take back (it fired or was
    // disarmed): a schedule of thousands rebuilt disarms once per item, and
    // each call would be a system call.
    if (!m_armed)
        return;
    m_armed = false;
    disarmSystem();
}

void WallTimer::armSystem()
{
    // A null moment counts as long past. Zero would disarm the timerfd, so
    // the earliest moment it gets is one nanosecond after the epoch.
    const qint64 ms = m_moment.isValid() ? qMax<qint64>(m_moment.toMSecsSinceEpoch(), 0) : 0;
    if (m_fd >= 0) {
        itimerspec due{};
        due.it_value.tv_sec = time_t(ms / 1000);
        due.it_value.tv_nsec = long(ms % 1000) * 1000000L + (ms == 0 ? 1 : 0);
        if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) != 0)
            qWarning("WallTimer: timerfd_settime failed (errno %d)", errno);
        return;
    }
    const qint64 wait = ms - QDateTime::currentMSecsSinceEpoch();
    m_fallback->start(int(qBound<qint64>(0, wait, qint64(24) * 3600 * 1000)));
}

void WallTimer::disarmSystem()
{
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
    } else {
        m_fallback->stop();
    }
}

void WallTimer::readSystem()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got == ssize_t(sizeof expirations)) {
        fireIfDue();
        return;
    }
    if (got < 0 && errno == ECANCELED) {
        // The clock was set. The kernel cancelled the timer for good: arm it
        // again for the same moment, which fires at once if the jump passed it.
        if (m_armed && !Clock::isHeld())
            armSystem();
        emit clockChanged();
    }
    // EAGAIN: another reader was first, or the timer was re-armed meanwhile.
}

void WallTimer::takeUpClockJump()
{
    if (m_armed) {
        if (Clock::isHeld())
            disarmSystem();
        else
            armSystem();   // back on the system clock
    }
    const QPointer<WallTimer> alive(this);
    emit clockChanged();
    if (alive && Clock::isHeld())
        fireIfDue();
}

void WallTimer::takeUpClockAdvance()
{
    if (Clock::isHeld())
        fireIfDue();
}

void WallTimer::fireIfDue()
{
    if (!m_armed)
        return;
    if (Clock::now() < m_moment) {
        // Never early: the system timer can only be late, but a test that
        // holds the clock, or a fallback timer, may look too soon.
        if (!Clock::isHeld())
            armSystem();
        return;
    }
    m_armed = false;
    emit due();
}
