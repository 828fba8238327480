#pragma once
// A one-shot timer on the wall clock: it fires at a moment of local time, also
// when the machine slept through that moment, and it says when the system
// clock was set, so that its owner can work out again what is due next. The
// program sleeps until then: nothing ticks in between.
//
// On the system clock it is a Linux timerfd on CLOCK_REALTIME, armed for an
// absolute moment and cancelled by any clock change (which also tells us of a
// resume from suspend). While a test's clock holds the wall time
// (Clock::isHeld), it follows that clock instead: a jump counts as a change
// of the system clock, an advance as time going by; either is taken up when
// the event loop next runs.
#include <QDateTime>
#include <QObject>

class QSocketNotifier;
class QTimer;

class WallTimer : public QObject {
    Q_OBJECT
public:
    explicit WallTimer(QObject *parent = nullptr);
    ~WallTimer() override;

    // Fires due() once, at the first moment Clock::now() is at or past the
    // given one; a moment already past fires at the next turn of the event
    // loop. Arming again replaces the moment.
    void arm(const QDateTime &moment);
    void disarm();
    bool isArmed() const { return m_armed; }
    QDateTime moment() const { return m_moment; }

signals:
    void due();
    // The wall clock jumped (set by hand, by time sync, or on resume). The
    // timer stays armed for its moment and fires at once if the jump passed it.
    void clockChanged();

private:
    void armSystem();
    void disarmSystem();
    void readSystem();
    void takeUpClockJump();
    void takeUpClockAdvance();
    void fireIfDue();

    QDateTime m_moment;
    bool m_armed = false;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr;   // only where the system has no timerfd
};
