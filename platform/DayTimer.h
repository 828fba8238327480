#pragma once
// The main window's housekeeping timer. It does not tick every second: it
// times out at each local midnight, whenever the wall clock jumps (set by
// hand, or a resume from suspend), and once more about a second after
// tickSoon(), for a step that waits for the next tick. An idle program with
// nothing pending sleeps until midnight.
#include <QDateTime>
#include <QObject>

class QTimer;
class WallTimer;

class DayTimer : public QObject {
    Q_OBJECT
public:
    explicit DayTimer(QObject *parent = nullptr);

    void tickSoon();
    bool tickSoonPending() const;
    QDateTime nextMidnight() const;   // what the wall timer is armed for

    static constexpr int TickSoonMs = 1000;

signals:
    void timeout();

private:
    void armForNextMidnight();
    void midnight();
    void clockChanged();

    WallTimer *m_midnight = nullptr;
    QTimer *m_soon = nullptr;
};
