// One start of a program copy, reduced to the single-copy decision. Prints
// its role; the first copy listens until `want` later copies have asked it
// to come forward (or 20 s have passed) and prints how many did; a later
// copy asks, and one that takes the lock over meanwhile ("took over") runs
// as the first. The first copy also carries out the command line's requests
// on the tasks of the data file's folder, as the program does, and ends
// after a quit. A sync now stands for work that takes long: it is answered
// only when a show comes (each one waiting prints "pending N"). Arguments: the data file, `want`, and optionally how long the
// first copy waits for a silent client (ms).
#include "core/CommandApply.h"
#include "core/CommandServer.h"
#include "core/Organizer.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "tasks/TaskModel.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    const QString data = QString::fromLocal8Bit(argv[1]);
    InstanceLock lock(data);
    const int want = QByteArray(argv[2]).toInt();
    if (argc == 4)
        lock.setClientTimeoutForTests(QByteArray(argv[3]).toInt());
    switch (lock.Acquire()) {
    case InstanceLock::Role::Second:
        switch (lock.AskFirstToComeForward(10000)) {
        case InstanceLock::Asked::Heard:
            std::printf("second asked\n");
            return 0;
        case InstanceLock::Asked::Unheard:
            std::printf("second unheard\n");
            std::fprintf(stderr, "%s\n", qPrintable(lock.failure()));
            return 0;
        case InstanceLock::Asked::TookOver:
            std::printf("took over\n");
            break;
        }
        break;
    case InstanceLock::Role::Unguarded:
        std::printf("unguarded\n");
        return 0;
    case InstanceLock::Role::First:
        break;
    }
    std::printf("first\n");
    std::fflush(stdout);
    if (!lock.Listen()) {
        std::printf("not listening: %s\n", qPrintable(lock.failure()));
        return 3;
    }
    int requests = 0;
    QObject::connect(&lock, &InstanceLock::comeForwardRequested, [&] {
        if (++requests == want)
            QTimer::singleShot(100, &app, &QCoreApplication::quit);   // a surplus request would show
    });

    Organizer core(QFileInfo(data).absolutePath() + QLatin1Char('/'));
    core.LoadTasks();
    core.SortRows();
    std::vector<std::function<void(const CommandReply &)>> pending;
    lock.setProtocol(CommandServer::Protocol(
        CommandServer::ApplyLater([&](const CommandRequest &request, std::function<void(const CommandReply &)> answer) {
            if (request.command == CommandRequest::Command::SyncNow) {
                pending.push_back(std::move(answer));
                std::printf("pending %d\n", int(pending.size()));
                std::fflush(stdout);
                return;
            }
            const CommandReply reply = CommandApply::Apply(core, request, Clock::now(), BuiltinTexts);
            if (reply.then == CommandReply::Then::Show) {
                for (const auto &later : std::exchange(pending, {}))
                    later(CommandReply{ExitCode::Done, QStringLiteral("synced\n"), {}, {}});
            }
            if (reply.then == CommandReply::Then::Quit) {
                core.WriteAtSessionEnd(std::nullopt);
                QCoreApplication::exit(0);
            }
            answer(reply);
        }),
        [] { return BuiltinTexts; }));

    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("requests %d\n", requests);
    return 0;
}
