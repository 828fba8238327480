#include "alarms/AlarmSchedule.h"
#include <QTimer>
// Placeholder until the scheduler lands.
AlarmSchedule::AlarmSchedule(QObject *parent) : QObject(parent), m_timer(new QTimer(this)) {}
void AlarmSchedule::setActive(bool active) { m_active = active; }
AlarmItem &AlarmSchedule::Add() { m_items.append(AlarmItem{}); return m_items.last(); }
void AlarmSchedule::Clear() { m_items.clear(); }
void AlarmSchedule::Check() {}
bool AlarmSchedule::timerRunning() const { return m_timer->isActive(); }
void AlarmSchedule::updateTimer() {}
