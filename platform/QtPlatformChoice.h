#pragma once
// Which of Qt's window-system plugins the program asks for.
//
// Under Wayland a program may neither keep a window above others nor place
// its own windows, so the alarm would be buried and the stored window place
// ignored. Through Xwayland both work; so when an X display is reachable the
// program runs on X11, unless the person chose a plugin themselves.
#include <QByteArray>

namespace QtPlatformChoice {

// The plugin to ask for, or empty to leave the choice to Qt. The arguments
// are the values of QT_QPA_PLATFORM and DISPLAY (empty when unset).
QByteArray preferred(const QByteArray &qpaPlatform, const QByteArray &display);

// Applies preferred() to this process's environment before the application
// object exists; true when it set QT_QPA_PLATFORM (so the caller can take it
// back once Qt has read it, and programs we start choose for themselves).
bool applyToEnvironment();

}
