// A sync run that meets a fault at any one of its requests ends without
// harm, and the next run leaves both sides in step with nothing lost and
// nothing twice. The faults come from a proxy in front of the real server
// (testlib/FaultProxy): each kind of fault, at each request of a run with
// changes on both sides. Then the server itself killed in the middle of a
// large first upload.
#include "core/CalDavClient.h"
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include "testlib/Await.h"
#include "testlib/DavServer.h"
#include "testlib/FaultProxy.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
using TestSupport::await;

// A task as the test compares it, by text and done flag only; the defaulted == lets two whole maps
// of tasks be compared at once.
struct Task {
    QString text;
    bool done = false;
    bool operator==(const Task &) const = default;
};
using Tasks = QMap<QByteArray, Task>;   // by UID

// Reads every row of the local model into a map keyed by the row's UID, for comparing with what
// the server holds.
Tasks tasksHere(Organizer &core)
{
    Tasks tasks;
    for (int i = 0; i < core.Tasks().count(); ++i) {
        const TaskRow &row = core.Tasks().row(i);
        tasks.insert(core.TaskUid(core.Tasks().id(i)), Task{RowTexts::Text(row), row.Checked});
    }
    return tasks;
}

// Returns the id of the first row whose text matches, or NoTask when none does; the texts this
// test uses are all different, so the first match is the only one.
TaskId byText(Organizer &core, const QString &text)
{
    for (int i = 0; i < core.Tasks().count(); ++i)
        if (RowTexts::Text(core.Tasks().row(i)) == text)
            return core.Tasks().id(i);
    return NoTask;
}

// Builds a minimal calendar item holding one VTODO with the given UID and summary, lines ended by
// CRLF, for the other client to put on the server.
QByteArray todo(const QByteArray &uid, const QByteArray &summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tidemarkpost test//EN\r\nBEGIN:VTODO\r\nUID:" + uid
        + "\r\nDTSTAMP:20261201T100000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}
}

// Each data row gets its own server, started in init and dropped in cleanup; m_direct talks to it
// without the proxy, so setting up lists and reading results never meets a fault.
class TestSyncFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<DavServer> m_server;
    CalDavClient m_direct;   // straight to the server, as another client
    // Counts the lists made so far, so each call to newList gets a fresh name (list1, list2, ...)
    // and each round of faultAtEveryRequest starts from an empty list.
    int m_lists = 0;

    // Finds the calendar home, then creates a new task list in it; nothing when either step fails
    // or never ends.
    std::optional<QUrl> newList()
    {
        const auto found = await<CalDavDiscovery>([&](auto done) { m_direct.discover(m_server->url(), done); });
        if (!found || !found->status.ok())
            return std::nullopt;
        const auto made = await<CalDavWrite>([&](auto done) {
            m_direct.createTaskList(found->home, u"list%1"_s.arg(++m_lists), u"List"_s, done);
        });
        if (!made || !made->status.ok())
            return std::nullopt;
        return made->url;
    }
    // Every item of the list, read straight from the server.
    std::optional<Tasks> tasksThere(const QUrl &list)
    {
        // The listing gives each item's URL; all of them are then fetched in one request.
        const auto listing = await<CalDavListing>([&](auto done) { m_direct.listEtags(list, done); });
        if (!listing || !listing->status.ok())
            return std::nullopt;
        QList<QUrl> urls;
        for (const CalDavItemRef &ref : listing->items)
            urls << ref.url;
        const auto items = await<CalDavItems>([&](auto done) { m_direct.fetch(list, urls, done); });
        if (!items || !items->status.ok())
            return std::nullopt;
        Tasks tasks;
        for (const CalDavItem &item : items->items) {
            TodoMapping::ReadTodo read;
            // An item that does not read as a task, or a second item with a UID already seen,
            // fails the whole read, so a task uploaded twice can never pass as one.
            if (TodoMapping::Read(item.data, read) != TodoMapping::Refusal::None || tasks.contains(read.uid))
                return std::nullopt;
            tasks.insert(read.uid, Task{RowTexts::Text(read.row), read.row.Checked});
        }
        return tasks;
    }
    // Starts one run and waits for its report; nothing when the run never ends.
    static std::optional<SyncReport> run(SyncEngine &engine)
    {
        return await<SyncReport>([&](auto done) { engine.run(done); });
    }

private slots:
    void init()
    {
        // Both test functions' data tables need a "kind" column, since init reads it for every
        // row.
        QFETCH(int, kind);
        m_server = std::make_unique<DavServer>(DavServer::Kind(kind));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_direct.setCredentials(DavServer::user(), DavServer::password());
    }
    void cleanup()
    {
        // Idle connections are closed before the server goes, so none is left open to a stopped
        // server when the next row starts.
        m_direct.closeIdleConnections();
        m_server.reset();
    }

    void faultAtEveryRequest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fault");
        const QList<FaultProxy::Fault> faults{FaultProxy::Unauthorized, FaultProxy::Forbidden, FaultProxy::NotFound,
                                              FaultProxy::ServerError, FaultProxy::Unavailable, FaultProxy::Truncated,
                                              FaultProxy::Hang, FaultProxy::InvalidXml, FaultProxy::Huge,
                                              FaultProxy::Drop};
        // Crosses the two server kinds with the ten faults; each row is named by the kind and the
        // fault's enum key, such as "radicale Hang".
        for (const auto &[name, kind] : {std::pair{"radicale", DavServer::Radicale}, std::pair{"xandikos", DavServer::Xandikos}})
            for (FaultProxy::Fault fault : faults)
                QTest::addRow("%s %s", name, QMetaEnum::fromType<FaultProxy::Fault>().valueToKey(fault))
                    << int(kind) << int(fault);
    }
    void faultAtEveryRequest()
    {
        QFETCH(int, fault);
        // Request by request until the run needs no more than the fault's
        // place: then every request of the run has met the fault once.
        for (int at = 0; at < 40; ++at) {
            // Each round builds a new list, proxy, local store and engine, so nothing left by an
            // earlier round's fault carries into the next.
            const auto list = newList();
            QVERIFY(list);
            FaultProxy proxy(m_server->url());
            QVERIFY(proxy.start());
            QTemporaryDir dir;
            Organizer core(dir.path() + u"/"_s);
            core.KeepNoSchedule();
            core.LoadTasks();
            SyncEngine engine(core);
            engine.client().setTimeout(1500);
            SyncAccount account;
            // The engine reaches the server only through the proxy: map gives the proxy's URL for
            // each server URL.
            account.server = proxy.map(m_server->url());
            account.user = DavServer::user();
            account.list = proxy.map(*list);
            engine.setAccount(account, DavServer::password());

            // Both sides in step, then changes on both.
            for (int i = 0; i < 5; ++i)
                core.AddTask(TaskInput{u"a%1"_s.arg(i), {}, {}, {}});
            // The first run meets no fault and uploads a0 to a4, so both sides start in step.
            auto first = run(engine);
            QVERIFY(first && first->ok());
            const QByteArray a1 = core.TaskUid(byText(core, u"a1"_s));
            {
                // As the other client: fetch a1's item, change its summary with the etag just
                // read, and add a new item b0 with no etag.
                const auto listing = await<CalDavListing>([&](auto done) { m_direct.listEtags(*list, done); });
                QVERIFY(listing && listing->status.ok());
                QUrl a1Url;
                QString a1Etag;
                const auto items = await<CalDavItems>([&](auto done) {
                    QList<QUrl> urls;
                    for (const CalDavItemRef &ref : listing->items)
                        urls << ref.url;
                    m_direct.fetch(*list, urls, done);
                });
                QVERIFY(items && items->status.ok());
                for (const CalDavItem &item : items->items)
                    if (item.data.contains("UID:" + a1)) {
                        a1Url = item.url;
                        a1Etag = item.etag;
                        // Only the summary is changed; the rest of the item stays as the server
                        // had it.
                        QByteArray changed = item.data;
                        changed.replace("SUMMARY:a1", "SUMMARY:a1 there");
                        const auto put = await<CalDavWrite>([&](auto done) { m_direct.put(a1Url, changed, a1Etag, done); });
                        QVERIFY(put && put->status.ok());
                    }
                QVERIFY(!a1Url.isEmpty());
                const auto added = await<CalDavWrite>([&](auto done) {
                    m_direct.put(list->resolved(QUrl(u"peer-b0.ics"_s)), todo("peer-b0", "b0"), QString(), done);
                });
                QVERIFY(added && added->status.ok());
            }
            // Four local changes (add, edit, delete, tick) plus the two remote ones, so the
            // faulted run has both uploads and downloads in which to meet the fault.
            core.AddTask(TaskInput{u"a5"_s, {}, {}, {}});
            QVERIFY(core.EditTask(byText(core, u"a2"_s), TaskInput{u"a2 here"_s, {}, {}, {}}));
            QVERIFY(core.DeleteTask(byText(core, u"a3"_s)));
            QVERIFY(core.SetDone(byText(core, u"a4"_s), true));

            const int base = proxy.requests();
            // base is the count of requests before this run, so the fault lands on request number
            // at of the run, counting from 0; with base 7 and at 3 it is the proxy's request 10,
            // the run's fourth.
            proxy.failAt(base + at, FaultProxy::Fault(fault));
            const auto faulted = run(engine);
            QVERIFY2(faulted, "a run that met a fault never ended");
            // False when the run made at or fewer requests: the fault was never reached, so every
            // request place has been tried and this round is the last.
            const bool metFault = proxy.requests() > base + at;

            std::optional<SyncReport> clean;
            // Up to three fault-free runs; the first that reports ok ends the loop.
            for (int tries = 0; tries < 3 && !(clean && clean->ok()); ++tries)
                clean = run(engine);
            QVERIFY2(clean && clean->ok(), qPrintable(u"after a fault at request %1: %2"_s.arg(at).arg(clean ? clean->status.message : u"no end"_s)));

            const Tasks here = tasksHere(core);
            const auto there = tasksThere(*list);
            QVERIFY(there);
            const auto shown = [](const Tasks &tasks) {
                QStringList texts;
                for (const Task &t : tasks)
                    texts << t.text + (t.done ? u" [x]"_s : QString());
                texts.sort();
                return texts.join(u", "_s);
            };
            const QString where = u"after a fault at request %1 (%2): here %3; there %4"_s.arg(at)
                                      .arg(QString::fromLatin1(proxy.methods().value(base + at)), shown(here), shown(*there));
            QVERIFY2(*there == here, qPrintable(where));
            // a3 gone, the edit on each side kept, b0 downloaded, the tick carried over, and no
            // task twice.
            QVERIFY2(shown(here) == u"a0, a1 there, a2 here, a4 [x], a5, b0"_s, qPrintable(where));

            if (!metFault)
                return;
        }
        // Reached only when all 40 rounds met their fault.
        QFAIL("a run took more than 40 requests");
    }
    // The server dies in the middle of the first upload of many tasks and
    // comes back: the next run finishes it with each task there once.
    void serverKilledMidRun_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }
    void serverKilledMidRun()
    {
        const auto list = newList();
        QVERIFY(list);
        FaultProxy proxy(m_server->url());
        QVERIFY(proxy.start());
        QTemporaryDir dir;
        Organizer core(dir.path() + u"/"_s);
        core.KeepNoSchedule();
        core.LoadTasks();
        // Enough tasks that the upload is still under way after the 60 requests allowed before the
        // kill.
        for (int i = 0; i < 300; ++i)
            core.AddTask(TaskInput{u"task %1"_s.arg(i), {}, {}, {}});
        SyncEngine engine(core);
        engine.client().setTimeout(3000);
        SyncAccount account;
        account.server = proxy.map(m_server->url());
        account.user = DavServer::user();
        account.list = proxy.map(*list);
        engine.setAccount(account, DavServer::password());

        std::optional<SyncReport> report;
        // Started without await so the test can kill the server while the run is under way; the
        // callback only records the report.
        engine.run([&](const SyncReport &r) { report = r; });
        const QDeadlineTimer deadline(60000);
        // Processes events until 60 requests have passed the proxy, the run ends, or the 60 s
        // deadline passes.
        while (!report && proxy.requests() < 60 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // A run that ended first would leave nothing for the kill to interrupt.
        QVERIFY2(!report, "the run ended before the server could be killed");
        m_server->kill();
        while (!report && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QVERIFY(report);
        // The interrupted run must report that it did not finish.
        QVERIFY(!report->ok());

        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
        // The kill's short time-out made it end soon; a loaded machine needs
        // longer for the runs that finish the upload.
        engine.client().setTimeout(30000);
        std::optional<SyncReport> clean;
        for (int tries = 0; tries < 3 && !(clean && clean->ok()); ++tries)
            clean = run(engine);
        QVERIFY2(clean && clean->ok(), qPrintable(clean ? clean->status.message : u"no end"_s));
        const auto there = tasksThere(*list);
        QVERIFY(there);
        // tasksThere already refuses duplicate UIDs, so 300 means each task is there exactly once.
        QCOMPARE(there->size(), 300);
        QVERIFY(*there == tasksHere(core));
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_syncfaults.moc"
