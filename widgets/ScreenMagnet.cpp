#include "widgets/ScreenMagnet.h"
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

ScreenMagnet::ScreenMagnet(QWidget *window) : QObject(window), m_window(window), m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &ScreenMagnet::snap);
}

void ScreenMagnet::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    if (on) {
        m_window->installEventFilter(this);
    } else {
        m_window->removeEventFilter(this);
        m_settle->stop();
    }
}

QPoint ScreenMagnet::SnapOffset(const QRect &frame, const QRect &workArea, int area)
{
    // One axis: the near edge first; the far edge only when the near one
    // did not snap (a window as wide as the area snaps to its start).
    auto axis = [area](int start, int length, int areaStart, int areaLength) {
        const int toStart = areaStart - start;
        if (std::abs(toStart) < area)
            return toStart;
        const int toEnd = (areaStart + areaLength) - (start + length);
        if (std::abs(toEnd) < area)
            return toEnd;
        return 0;
    };
    return {axis(frame.x(), frame.width(), workArea.x(), workArea.width()),
            axis(frame.y(), frame.height(), workArea.y(), workArea.height())};
}

void ScreenMagnet::snap()
{
    if (!m_active || !m_window->isVisible() || m_window->isMinimized())
        return;
    const QRect frame = m_window->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = m_window->screen();
    if (!screen)
        return;
    const QPoint offset = SnapOffset(frame, screen->availableGeometry());
    if (!offset.isNull())
        m_window->move(m_window->pos() + offset);
}

bool ScreenMagnet::eventFilter(QObject *watched, QEvent *event)
{
    // Only moves the window system reports (the user's); the program's own
    // moves, ours included, are left alone.
    if (watched == m_window && event->type() == QEvent::Move && event->spontaneous() && m_window->isVisible())
        m_settle->start();
    return QObject::eventFilter(watched, event);
}
