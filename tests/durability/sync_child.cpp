// One sync of a folder's list, as the command line runs it on the files:
// load, sync, save. The sync kill loop kills it at random moments.
//     sync_child FOLDER LIST_URL USER PASSWORD
// Exit 0 when the run succeeded, 1 when it failed, 2 on bad arguments.
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    Organizer core(args.at(1));
    core.KeepNoSchedule();
    core.LoadTasks();
    core.SortRows();
    SyncEngine engine(core);
    SyncAccount account;
    account.list = QUrl(args.at(2));
    account.server = account.list.resolved(QUrl(QStringLiteral("/")));
    account.user = args.at(3);
    engine.setAccount(account, args.at(4));
    int code = 1;
    engine.run([&](const SyncReport &report) {
        if (!report.ok())
            std::fprintf(stderr, "sync: %d %s\n", int(report.outcome), qPrintable(report.status.message));
        code = report.ok() ? 0 : 1;
        core.SaveTasks();
        app.quit();
    });
    app.exec();
    return code;
}
