/*
 * Turns SIGTERM, SIGINT, SIGHUP and the session manager's save request into a single call of onEnd
 * on the event loop. The signal handler writes the signal number as one byte into a nonblocking
 * socket pair. A read notifier on the other end drains every byte and runs the once-guarded
 * callback.
 */
#include "app/SessionEnd.h"
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SessionEnd {

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int sig)
{
    // errno is saved and restored so that the interrupted code sees its own value.
    const int saved = errno;
    const char byte = char(sig);
    // Nothing but write() here: it is safe in a signal handler. A full pipe
    // already holds a request to end.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
}

void Install(QObject *context, std::function<void()> onEnd)
{
    // The flag is shared by both triggers, so a signal followed by a session save runs onEnd only
    // once.
    auto once = std::make_shared<bool>(false);
    auto run = [once, onEnd = std::move(onEnd)] {
        if (*once)
            return;
        *once = true;
        onEnd();
    };

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) == 0) {
        auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, context, [run] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
            }
            run();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(sig, &action, nullptr);
    }

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, context, [run](QSessionManager &) { run(); });
}

}
