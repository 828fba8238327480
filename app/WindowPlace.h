#pragma once
// Where the main window opens: the stored place, or centred on the screen.
#include <QPoint>
#include <QSize>

namespace WindowPlace {
// The top-left corner that centres a window of `outer` size (frame
// included) on a screen of `screen` size; negative when the window is larger.
QPoint Centred(const QSize &screen, const QSize &outer);
// The client height for a stored outer height: less the caption and frame,
// never below the designed minimum.
int ClientHeight(int storedHeight, int captionAndFrame, int minClientHeight);
}
