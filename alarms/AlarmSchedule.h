#pragma once
// The alarm scheduler: a list of one-shot alarm items checked about once a
// second while it is active and holds items. Time comes from Clock.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

struct AlarmItem {
    enum TriggerKind { tkOneShot };
    QString Name;
    QDateTime Time;
    TriggerKind Kind = tkOneShot;
};

class AlarmSchedule : public QObject {
    Q_OBJECT
public:
    explicit AlarmSchedule(QObject *parent = nullptr);

    bool Active() const { return m_active; }
    void setActive(bool active);

    // The item list. Add returns the new item (empty name, null time, one-shot).
    const QList<AlarmItem> &Alarms() const { return m_items; }
    AlarmItem &Add();
    void Clear();

    // Raised for each due item with the schedule, the item and the check's now.
    std::function<void(AlarmSchedule *Sender, const AlarmItem &Alarm, const QDateTime &TriggerTime)> OnAlarm;

    // One check, as the poll timer runs it; tests call it directly.
    void Check();
    bool timerRunning() const;

private:
    void updateTimer();

    bool m_active = true;
    bool m_busy = false;
    QList<AlarmItem> m_items;
    qint64 m_lastCheckMs = 0;
    quint64 m_generation = 0;   // bumped by every change of the list from outside a check
    QTimer *m_timer = nullptr;
};
