#pragma once
// The alarm scheduler: a list of one-shot alarm items, checked when the
// earliest of them comes due and never sooner than a second after the check
// before. Between checks it sleeps on a wall-clock timer. Time comes from Clock.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class WallTimer;

struct AlarmItem {
    enum TriggerKind { tkOneShot };
    QString Name;
    QDateTime Time;   // a null time counts as long past
    TriggerKind Kind = tkOneShot;
};

class AlarmSchedule : public QObject {
    Q_OBJECT
public:
    explicit AlarmSchedule(QObject *parent = nullptr);

    // Running means active and holding at least one item; a timer is armed
    // then and only then. Setting Active, to either value, restarts the pacing
    // and, when the schedule is running, moves every past Time up to now so
    // that an alarm missed while inactive fires at the next check.
    bool Active() const { return m_active; }
    void setActive(bool active);
    bool running() const { return m_active && !m_items.isEmpty(); }

    // The item list. Add returns the new item (empty name, null time,
    // one-shot); the reference holds until the list next changes.
    const QList<AlarmItem> &Alarms() const { return m_items; }
    AlarmItem &Add();
    void Clear();

    // Raised for each due item with the schedule, the item and the check's
    // now. The item is a copy: the handler may rebuild the list.
    std::function<void(AlarmSchedule *Sender, const AlarmItem &Alarm, const QDateTime &TriggerTime)> OnAlarm;

    // One check, as the timers run it; tests call it directly. It does
    // nothing while another check is handling an alarm, nor sooner than
    // 1000 ms (monotonic) after the previous check or activation. Due items
    // fire from the last to the first; a fired item is removed, unless the
    // handler replaced the list, which ends the check and leaves the new list
    // to the next one.
    void Check();
    bool timerRunning() const;

    static constexpr qint64 MinCheckSpacingMs = 1000;
    // The longest the pacing timer waits: a full spacing, from an activation
    // or a check to the next check an item already due may have.
    static constexpr int PollIntervalMs = int(MinCheckSpacingMs);

private:
    // Arms the wake-up for the earliest item, or nothing when not running.
    void updateTimer();
    void wake();

    bool m_active = true;
    bool m_busy = false;
    QList<AlarmItem> m_items;
    qint64 m_lastCheckMs = 0;   // monotonic, so a wall clock set back does not hold checks off
    quint64 m_generation = 0;   // bumped by every Add and Clear
    // A due item whose check is held off by the spacing waits on m_pacing
    // (monotonic); everything else waits on m_wake (wall clock).
    QTimer *m_pacing = nullptr;
    WallTimer *m_wake = nullptr;
};
