// One start of a program copy, reduced to the single-copy decision. Prints
// its role; the first copy listens until `want` later copies have asked it
// to come forward (or 20 s have passed) and prints how many did; a later
// copy asks. Arguments: the data file, `want`, and optionally how long the
// first copy waits for a silent client (ms).
#include "platform/InstanceLock.h"
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    const int want = QByteArray(argv[2]).toInt();
    if (argc == 4)
        lock.setClientTimeoutForTests(QByteArray(argv[3]).toInt());
    switch (lock.Acquire()) {
    case InstanceLock::Role::Second: {
        const bool asked = lock.AskFirstToComeForward(10000);
        std::printf("second %s\n", asked ? "asked" : "unheard");
        if (!asked)
            std::fprintf(stderr, "%s\n", qPrintable(lock.failure()));
        return 0;
    }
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
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("requests %d\n", requests);
    return 0;
}
