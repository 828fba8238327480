#pragma once
// Whether a notification area is there to hide the main window into. Tests
// set the answer (widgets/SystemTraySeam.h): the offscreen platform has no
// tray, and the rule that a window is never hidden into a missing tray needs
// both answers.
namespace SystemTray {
bool Available();

// Keeps the tray icon clickable while a modal window is open. The icon of an
// XEmbed tray is a window of the program like any other, and a modal dialog
// blocks every other window's input: the icon would be dead exactly when a
// dialog, perhaps minimized, is all there is to bring back. Call once.
void KeepIconClickableOverModalWindows();
}
