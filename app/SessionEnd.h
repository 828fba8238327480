#pragma once
// The end of the desktop session and the signals that end a program
// (SIGTERM, SIGINT, SIGHUP): nobody is there to answer a question, so the
// program writes its files without asking and ends.
#include <functional>

class QObject;

namespace SessionEnd {
// Runs `onEnd` from the event loop when the session manager asks us to save
// (commitDataRequest) or one of the signals arrives. The signal handler only
// writes a byte to a pipe; a socket notifier on its other end does the rest.
// Call once, after the application object exists; `context` owns the
// notifier.
void Install(QObject *context, std::function<void()> onEnd);
}
