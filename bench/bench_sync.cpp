// What a sync costs against a real server (Debian's radicale on this
// machine): the first sync of a full list to an empty task list, from that
// list to a new empty machine, and a run with nothing changed; beside them,
// a plain client's upload of the same items, one PUT each, four at once.
// Prints time and requests; never fails because a figure is high.
//
// Usage: bench_sync [tasks] [server]   (default 5000 radicale; or xandikos)
#include "core/CalDavClient.h"
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include "testlib/DavServer.h"
#include "testlib/Await.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {
using TestSupport::await;
// A first sync of thousands of tasks takes many minutes.
constexpr int Hour = 3600000;

struct Machine {
    QTemporaryDir dir;
    std::unique_ptr<Organizer> core;
    std::unique_ptr<SyncEngine> engine;
    explicit Machine(const SyncAccount &account)
    {
        core = std::make_unique<Organizer>(dir.path() + QStringLiteral("/"));
        core->KeepNoSchedule();
        core->LoadTasks();
        engine = std::make_unique<SyncEngine>(*core);
        engine->setAccount(account, DavServer::password());
    }
    SyncReport sync(double *ms)
    {
        QElapsedTimer t;
        t.start();
        const std::optional<SyncReport> report = await<SyncReport>([&](auto done) { engine->run(done); }, Hour);
        *ms = double(t.nsecsElapsed()) / 1e6;
        if (!report) {
            SyncReport none;
            none.outcome = SyncReport::Failed;
            return none;
        }
        return *report;
    }
};

void line(const char *what, double ms, const SyncReport &r)
{
    std::printf("%-44s %10.0f ms %7d requests  %s\n", what, ms, r.requests,
                r.ok() ? "" : qPrintable(QStringLiteral("FAILED: ") + r.status.message));
}

std::optional<QUrl> newList(CalDavClient &dav, const QUrl &server, const QString &slug)
{
    const auto found = await<CalDavDiscovery>([&](auto done) { dav.discover(server, done); }, Hour);
    if (!found || !found->status.ok())
        return std::nullopt;
    const auto made = await<CalDavWrite>([&](auto done) { dav.createTaskList(found->home, slug, slug, done); }, Hour);
    if (!made || !made->status.ok())
        return std::nullopt;
    return made->url;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A run of many tasks takes long: each figure shows as it comes, and
    // stays when the run is stopped before the end.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const bool xandikos = argc > 2 && QByteArray(argv[2]) == "xandikos";
    DavServer server(xandikos ? DavServer::Xandikos : DavServer::Radicale);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    CalDavClient dav;
    dav.setCredentials(DavServer::user(), DavServer::password());
    const std::optional<QUrl> list = newList(dav, server.url(), QStringLiteral("tasks"));
    const std::optional<QUrl> plainList = newList(dav, server.url(), QStringLiteral("plain"));
    if (!list || !plainList) {
        std::fprintf(stderr, "no task list on the server\n");
        return 1;
    }
    const SyncAccount account{server.url(), DavServer::user(), *list, QStringLiteral("tasks"), 15};
    std::printf("%d tasks, %s on 127.0.0.1\n", count, xandikos ? "xandikos" : "radicale");

    Machine a(account);
    for (int i = 0; i < count; ++i) {
        TaskInput input{QStringLiteral("Úloha číslo %1: zavolať, kúpiť, zaplatiť").arg(i), {}, {}, {}};
        if (i % 3 == 0)
            input.due = QDate(2027, 1, 1).addDays(i % 365);
        if (i % 7 == 0) {
            input.alarmDate = QDate(2027, 1, 1).addDays(i % 200);
            input.alarmTime = QTime(8, 30);
        }
        a.core->AddTask(input);
        if (i % 5 == 0)
            a.core->SetDone(a.core->Tasks().id(a.core->Tasks().count() - 1), true);
    }
    a.core->SaveTasks();

    double ms = 0;
    const SyncReport first = a.sync(&ms);
    line("first sync, full machine to an empty list", ms, first);

    Machine b(account);
    const SyncReport second = b.sync(&ms);
    line("first sync, full list to an empty machine", ms, second);

    // Its own writes come back to the machine that sent them once.
    a.sync(&ms);
    std::vector<double> idle;
    SyncReport quiet;
    for (int i = 0; i < 7; ++i) {
        quiet = b.sync(&ms);
        idle.push_back(ms);
    }
    std::sort(idle.begin(), idle.end());
    line("nothing changed (median of 7)", idle[idle.size() / 2], quiet);

    // A plain client: each item one PUT, four at once, nothing recorded.
    QList<QPair<QUrl, QByteArray>> items;
    for (int i = 0; i < a.core->Tasks().count(); ++i) {
        const TaskId id = a.core->Tasks().id(i);
        const QByteArray uid = a.core->TaskUid(id);
        QUrl url = *plainList;
        url.setPath(url.path() + QString::fromLatin1(uid) + QStringLiteral(".ics"));
        items.append({url, TodoMapping::Write(a.core->Tasks().row(i), uid, a.core->KeptTodo(id),
                                              QDateTime::currentDateTimeUtc())
                                   .keptTodo});
    }
    const qint64 before = dav.requestsSent();
    QElapsedTimer t;
    t.start();
    qsizetype next = 0, done = 0;
    int failed = 0;
    QEventLoop uploading;
    std::function<void()> pump = [&] {
        while (next < items.size() && next - done < 4) {
            const auto &item = items[next++];
            dav.put(item.first, item.second, {}, [&](const CalDavWrite &w) {
                ++done;
                failed += !w.status.ok();
                if (done == items.size())
                    uploading.quit();
                pump();
            });
        }
    };
    pump();
    if (done < items.size())
        uploading.exec();
    SyncReport plain;
    plain.requests = int(dav.requestsSent() - before);
    if (failed)
        plain.outcome = SyncReport::Failed;
    line("plain client: one PUT each, four at once", double(t.nsecsElapsed()) / 1e6, plain);
    return 0;
}
