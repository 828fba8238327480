#include "alarms/AlarmSchedule.h"
#include "platform/Clock.h"
#include "platform/WallTimer.h"
#include <QTimer>

AlarmSchedule::AlarmSchedule(QObject *parent)
    : QObject(parent), m_lastCheckMs(Clock::monotonicMs()), m_pacing(new QTimer(this)), m_wake(new WallTimer(this))
{
    m_pacing->setSingleShot(true);
    m_pacing->setInterval(PollIntervalMs);
    // A coarse timer may come up to 5% early and miss the spacing it waits for.
    m_pacing->setTimerType(Qt::PreciseTimer);
    connect(m_pacing, &QTimer::timeout, this, &AlarmSchedule::Check);
    connect(m_wake, &WallTimer::due, this, &AlarmSchedule::wake);
    // A clock change needs nothing of ours: the items' moments stand, and the
    // wall timer fires at once if the change passed the earliest one.
}

void AlarmSchedule::setActive(bool active)
{
    m_active = active;
    m_lastCheckMs = Clock::monotonicMs();
    if (running()) {
        // In UTC: a local time would read the time zone again at every
        // comparison, and a long list has thousands of alarms.
        const QDateTime now = Clock::now().toUTC();
        for (AlarmItem &item : m_items) {
            if (!item.Time.isValid() || item.Time < now)
                item.Time = now;
        }
    }
    m_pacing->stop();
    m_wake->disarm();
    updateTimer();
}

AlarmItem &AlarmSchedule::Add()
{
    ++m_generation;
    m_items.append(AlarmItem{});
    // The caller sets the new item's time after this returns; the null time
    // counts as past, so the wake-up comes at once and the check that follows
    // sees the time that was set.
    updateTimer();
    return m_items.last();
}

void AlarmSchedule::Clear()
{
    ++m_generation;
    m_items.clear();
    updateTimer();
}

void AlarmSchedule::wake()
{
    // A wake-up while an alarm is being handled is dropped; the check that
    // is handling it arms the next one when it ends.
    if (!m_busy)
        Check();
}

void AlarmSchedule::Check()
{
    if (m_busy || !running())
        return;
    m_busy = true;
    // Cleared however the check ends, a throwing handler included; then the
    // next wake-up is armed from what the list holds by then.
    struct BusyGuard {
        AlarmSchedule &schedule;
        ~BusyGuard()
        {
            schedule.m_busy = false;
            schedule.updateTimer();
        }
    } guard{*this};

    const QDateTime now = Clock::now();
    const qint64 nowMs = Clock::monotonicMs();
    const qint64 sinceLast = nowMs - m_lastCheckMs;
    if (sinceLast < MinCheckSpacingMs) {
        m_pacing->start(int(MinCheckSpacingMs - sinceLast));
        return;
    }
    m_lastCheckMs = nowMs;
    m_pacing->stop();

    const quint64 generation = m_generation;
    const QDateTime nowUtc = now.toUTC();
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i).Time.isValid() && m_items.at(i).Time > nowUtc)
            continue;
        const AlarmItem fired = m_items.at(i);
        if (OnAlarm)
            OnAlarm(this, fired, now);
        // A handler that rebuilt the list owns it now: index i may name an
        // item of the new list, so neither remove nor fire anything more.
        if (m_generation != generation)
            return;
        m_items.removeAt(i);
    }
}

bool AlarmSchedule::timerRunning() const { return m_wake->isArmed() || m_pacing->isActive(); }

void AlarmSchedule::updateTimer()
{
    if (!running()) {
        m_pacing->stop();
        m_wake->disarm();
        return;
    }
    // A check held off by the spacing comes with the pacing timer; the wall
    // timer would only wake us in between for nothing.
    if (m_pacing->isActive()) {
        m_wake->disarm();
        return;
    }
    QDateTime earliest;
    bool any = false;
    for (const AlarmItem &item : m_items) {
        if (!any || !item.Time.isValid() || item.Time < earliest) {
            earliest = item.Time;
            any = true;
        }
        if (!earliest.isValid())
            break;   // a null time is as early as it gets
    }
    if (!m_wake->isArmed() || m_wake->moment() != earliest)
        m_wake->arm(earliest);
}
