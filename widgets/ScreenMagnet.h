#pragma once
// Snaps a window to the edges of its screen's work area: once the window
// has come to rest after the user moved it, each edge closer than Area
// pixels to the matching edge of the work area is put on that edge. The size
// never changes.
//
// The window manager owns the window during an interactive drag and moves it
// from where the drag began; moving it under the manager's hands would make
// it jump back and forth. So nothing happens while moves keep coming: the
// snap waits until they have stopped for SettleMs. A window held still near
// an edge mid-drag snaps once and follows the pointer again at its next
// motion, so it can always be pulled away.
//
// Where the platform does not let a program place its own window (Wayland),
// the move is ignored and snapping does nothing.
#include <QObject>
#include <QPoint>
#include <QRect>

class QTimer;
class QWidget;

class ScreenMagnet : public QObject {
    Q_OBJECT
public:
    static constexpr int Area = 15;
    static constexpr int SettleMs = 250;

    explicit ScreenMagnet(QWidget *window);

    void setActive(bool on);
    bool isActive() const { return m_active; }

    // How far a frame must move so that each edge within `area` pixels of
    // the matching edge of `workArea` lies on it; a null offset when none is.
    static QPoint SnapOffset(const QRect &frame, const QRect &workArea, int area = Area);

    // Snaps the window now, as at the end of a move.
    void snap();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QTimer *m_settle;
    bool m_active = false;
};
