#include "platform/DayTimer.h"
#include "platform/Clock.h"
#include "platform/WallTimer.h"
#include <QTimer>

DayTimer::DayTimer(QObject *parent) : QObject(parent), m_midnight(new WallTimer(this)), m_soon(new QTimer(this))
{
    m_soon->setSingleShot(true);
    m_soon->setInterval(TickSoonMs);
    connect(m_soon, &QTimer::timeout, this, [this] {
        m_soon->stop();
        emit timeout();
    });
    connect(m_midnight, &WallTimer::due, this, &DayTimer::midnight);
    connect(m_midnight, &WallTimer::clockChanged, this, &DayTimer::clockChanged);
    armForNextMidnight();
}

void DayTimer::tickSoon()
{
    if (!m_soon->isActive())
        m_soon->start();
}

bool DayTimer::tickSoonPending() const { return m_soon->isActive(); }

QDateTime DayTimer::nextMidnight() const { return m_midnight->moment(); }

void DayTimer::armForNextMidnight()
{
    // The start of tomorrow in local time. Where a zone skips midnight, the
    // first hour of the day stands in for it: an invalid moment would count
    // as past and fire over and over.
    const QDate tomorrow = Clock::today().addDays(1);
    QDateTime moment(tomorrow, QTime(0, 0));
    if (!moment.isValid())
        moment = QDateTime(tomorrow, QTime(1, 0));
    m_midnight->arm(moment);
}

void DayTimer::midnight()
{
    armForNextMidnight();
    emit timeout();
}

void DayTimer::clockChanged()
{
    // Whatever day it is now, the next midnight is counted from it; the tick
    // itself sees whether the date moved.
    armForNextMidnight();
    emit timeout();
}
