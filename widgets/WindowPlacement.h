#pragma once
// Places a window in the middle of the primary screen, frame included.
#include <QMargins>

class QWidget;

// The window's frame: its own once it has been on the screen; before that
// the frame of another of our windows that has been, so that the first
// showing lands where every later one does; none when no window has been.
QMargins FrameOf(const QWidget *window);

void CentreOnPrimaryScreen(QWidget *window);
