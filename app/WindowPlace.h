#pragma once
// Where the main window opens: the stored place, or centred on the screen.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class IniFile;

namespace WindowPlace {
// The top-left corner that centres a window of `outer` size (frame
// included) on a screen of `screen` size; negative when the window is larger.
QPoint Centred(const QSize &screen, const QSize &outer);
// The client height for a stored outer height: less the caption and frame,
// never below the designed minimum.
int ClientHeight(int storedHeight, int captionAndFrame, int minClientHeight);
// The client width for a stored outer width: less the frame, never below the
// designed width, and the window no wider than `maxOuter` (the widest
// screen) unless the designed width itself is.
int ClientWidth(int storedWidth, int frameWidth, int minClientWidth, int maxOuter);

// A window whose stored place came from a larger desktop, another scale or
// a monitor that is gone may open where nobody can reach it. Given its outer
// top left and size as stored, the screens' available areas and the height
// of its title bar: nothing when the window can be reached where it is (a
// piece of its title bar one can grab lies on a screen, and a fair part of
// the window shows); otherwise the outer rectangle inside the nearest
// screen's area, moved no further than needed and shrunk to fit that area.
std::optional<QRect> Reachable(const QPoint &topLeft, const QSize &outer, const QList<QRect> &areas,
                               int titleBarHeight);
// The least piece of the title bar a person can grab: this wide (or the
// whole bar when narrower), and half the bar high.
inline constexpr int GripWidth = 40;

// The main window's measures: its client width now (the designed and least
// one), its client height now and the least one, and the frame allowances
// the stored width and height count with.
struct Measures {
    int clientWidth;
    int clientHeight;
    int minClientHeight;
    int frameWidth;
    int captionAndFrame;
};
// Where the main window opens and how large its client area is: the place,
// height and width stored in the settings file's window section, else
// centred on the primary screen at the size it has; no wider than the widest
// screen, and brought within reach (Reachable).
struct Opening {
    QPoint topLeft;
    int clientHeight;
    int clientWidth;
};
Opening FromSettings(const IniFile &ini, const Measures &m, const QSize &primaryScreen, const QList<QRect> &areas);
}
