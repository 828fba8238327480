// Drives one wave player the way the dialogs do, for the sound tests.
//
//   play_sound [--then MS NAME2] [--quit-after MS] NAME
//
// Plays NAME (may be "", which plays nothing); with --then, asks the same
// player to play NAME2 MS milliseconds later; with --quit-after, destroys the
// player and ends MS milliseconds after the first request. Otherwise ends when
// every request has finished. Prints "requested=<0|1>" per request and
// "finished played=<0|1>" per end.
#include "platform/WavePlayer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString second;
    int thenMs = -1;
    int quitAfterMs = -1;
    while (args.size() > 1 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        bool ok = false;
        if (option == QLatin1String("--then") && args.size() > 2) {
            thenMs = args.takeFirst().toInt(&ok);
            second = args.takeFirst();
        } else if (option == QLatin1String("--quit-after") && args.size() > 1) {
            quitAfterMs = args.takeFirst().toInt(&ok);
        }
        if (!ok) {
            std::fprintf(stderr, "play_sound: bad option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: play_sound [--then MS NAME2] [--quit-after MS] NAME\n");
        return 2;
    }

    auto *player = new WavePlayer;
    int pending = 0;
    bool allRequested = false;
    auto request = [&](const QString &name) {
        player->FileName = name;
        const bool made = player->Play();
        pending += made ? 1 : 0;
        std::printf("requested=%d\n", made ? 1 : 0);
        std::fflush(stdout);
    };
    auto quitWhenDone = [&] {
        if (allRequested && pending == 0 && quitAfterMs < 0)
            app.quit();
    };
    QObject::connect(player, &WavePlayer::finished, [&](bool played) {
        --pending;
        std::printf("finished played=%d\n", played ? 1 : 0);
        std::fflush(stdout);
        quitWhenDone();
    });

    request(args.first());
    if (thenMs >= 0) {
        QTimer::singleShot(thenMs, [&] {
            request(second);
            allRequested = true;
            quitWhenDone();
        });
    } else {
        allRequested = true;
    }
    if (quitAfterMs >= 0) {
        QTimer::singleShot(quitAfterMs, [&] {
            delete player;
            player = nullptr;
            app.quit();
        });
    }
    // A sound that never ends is a fault the caller sees as a timeout.
    QTimer::singleShot(20000, [&] {
        std::printf("timeout\n");
        app.exit(3);
    });
    QTimer::singleShot(0, [&] { quitWhenDone(); });
    const int rc = app.exec();
    delete player;
    return rc;
}
