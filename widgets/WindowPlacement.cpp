#include "widgets/WindowPlacement.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {
// The frame the window system gives a window, as the distances from its
// client area; null when none is known yet.
QMargins knownFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

bool isFixedSize(const QWidget *window) { return window->minimumSize() == window->maximumSize(); }
}

QMargins FrameOf(const QWidget *window)
{
    // A frame is known once it has its title bar: while the window system
    // is still framing a window, Qt may see it without.
    const QMargins own = knownFrame(window);
    if (own.top() > 0)
        return own;
    // Our windows all carry the same title bar and sides, so another one
    // that has been on the screen (the main window, an earlier dialog)
    // tells what this one will get; best one of the same kind, as a window
    // that can be resized may have a handle along its bottom edge.
    const bool fixed = isFixedSize(window);
    QMargins otherKind;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip)
            continue;
        const QMargins borrowed = knownFrame(other);
        if (borrowed.top() <= 0)
            continue;
        if (isFixedSize(other) == fixed)
            return borrowed;
        if (otherKind.isNull())
            otherKind = borrowed;
    }
    // A window of fixed size has no handle: its bottom edge is as wide as its sides.
    if (fixed)
        otherKind.setBottom(otherKind.left());
    return otherKind;
}

void CentreOnPrimaryScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A layout that sizes its window does so when it is next activated,
    // which for a window being shown may be after this: the size to centre
    // is the one it is about to take.
    if (QLayout *layout = window->layout())
        layout->activate();
    const QRect area = screen->geometry();
    const QMargins frame = FrameOf(window);
    const QSize outer = window->size().grownBy(frame);
    const QPoint frameTopLeft(area.x() + (area.width() - outer.width()) / 2,
                              area.y() + (area.height() - outer.height()) / 2);
    // Placed by its client area: move() places the frame only once Qt has
    // learnt the frame, which it may be learning while the window is shown.
    window->setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window->size()));
}
