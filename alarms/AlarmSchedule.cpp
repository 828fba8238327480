#include "alarms/AlarmSchedule.h"
#include "platform/Clock.h"
#include <QTimer>

AlarmSchedule::AlarmSchedule(QObject *parent)
    : QObject(parent), m_lastCheckMs(Clock::monotonicMs()), m_timer(new QTimer(this))
{
    m_timer->setInterval(PollIntervalMs);
    // A coarse timer may tick up to 5% early; two such ticks then fall short
    // of the 1000 ms between checks and the check waits for a third, 1.5 s
    // after the last. Precise ticks keep an alarm within about a second.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &AlarmSchedule::Check);
}

void AlarmSchedule::setActive(bool active)
{
    m_active = active;
    m_lastCheckMs = Clock::monotonicMs();
    if (running()) {
        const QDateTime now = Clock::now();
        for (AlarmItem &item : m_items) {
            if (!item.Time.isValid() || item.Time < now)
                item.Time = now;
        }
    }
    updateTimer(true);
}

AlarmItem &AlarmSchedule::Add()
{
    ++m_generation;
    m_items.append(AlarmItem{});
    updateTimer(false);
    return m_items.last();
}

void AlarmSchedule::Clear()
{
    ++m_generation;
    m_items.clear();
    updateTimer(false);
}

void AlarmSchedule::Check()
{
    if (m_busy || !running())
        return;
    m_busy = true;
    // Cleared however the check ends, a throwing handler included.
    struct BusyGuard {
        bool &busy;
        ~BusyGuard() { busy = false; }
    } guard{m_busy};

    const QDateTime now = Clock::now();
    const qint64 nowMs = Clock::monotonicMs();
    if (nowMs - m_lastCheckMs < MinCheckSpacingMs)
        return;
    m_lastCheckMs = nowMs;

    const quint64 generation = m_generation;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i).Time.isValid() && m_items.at(i).Time > now)
            continue;
        const AlarmItem fired = m_items.at(i);
        if (OnAlarm)
            OnAlarm(this, fired, now);
        // A handler that rebuilt the list owns it now: index i may name an
        // item of the new list, so neither remove nor fire anything more.
        if (m_generation != generation)
            return;
        m_items.removeAt(i);
        if (!running()) {
            updateTimer(false);
            return;
        }
    }
}

bool AlarmSchedule::timerRunning() const { return m_timer->isActive(); }

void AlarmSchedule::updateTimer(bool restart)
{
    if (!running())
        m_timer->stop();
    else if (restart || !m_timer->isActive())
        m_timer->start();
}
