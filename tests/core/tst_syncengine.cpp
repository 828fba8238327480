// The sync engine against the two real servers Debian packages: two
// "machines" (two core objects on two folders) and a third client writing
// to the server directly, as a phone would. Every case runs on both.
#include "core/CalDavClient.h"
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include "tasks/UidFile.h"
#include "testlib/Await.h"
#include "testlib/DavServer.h"
#include "testlib/TestSupport.h"
#include <QEventLoop>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {
// One machine: its folder, its core object and its engine.
struct Machine {
    QTemporaryDir dir;
    std::unique_ptr<Organizer> core;
    std::unique_ptr<SyncEngine> engine;
    SyncAccount account;

    explicit Machine(const SyncAccount &a) : account(a) { start(); }
    void start()
    {
        core = std::make_unique<Organizer>(dir.path() + u"/"_s);
        core->LoadTasks();
        core->SortRows();
        engine = std::make_unique<SyncEngine>(*core);
        engine->setAccount(account, DavServer::password());
    }
    // The program ends (writing its files) and starts again on them.
    void restart()
    {
        core->SaveTasks();
        engine.reset();
        core.reset();
        start();
    }
    SyncReport sync()
    {
        const std::optional<SyncReport> report = await<SyncReport>([&](auto done) { engine->run(done); });
        if (!report) {
            SyncReport none;
            none.outcome = SyncReport::Failed;
            none.status.message = u"the test gave up waiting"_s;
            return none;
        }
        return *report;
    }
    TaskId byText(const QString &text) const
    {
        for (int i = 0; i < core->Tasks().count(); ++i)
            if (TextCodec::decode(core->Tasks().row(i).Caption) == text)
                return core->Tasks().id(i);
        return NoTask;
    }
    const TaskRow &row(TaskId id) const { return core->Tasks().row(core->Tasks().indexOf(id)); }
    // The list as "text [x] due alarm" lines, sorted: what a person sees.
    QStringList shown() const
    {
        QStringList lines;
        for (const TaskRow &row : core->Tasks().rows()) {
            const std::optional<QDate> due = RowTexts::DueDate(row);
            const std::optional<QDateTime> alarm = RowTexts::ReadAlarmMoment(row);
            lines << TextCodec::decode(row.Caption) + (row.Checked ? u" [x]"_s : u" [ ]"_s)
                             + (due ? u" "_s + due->toString(Qt::ISODate) : QString())
                             + (alarm ? u" @"_s + alarm->toString(u"yyyy-MM-dd HH:mm"_s) : QString());
        }
        lines.sort();
        return lines;
    }
};

QString summary(const QByteArray &calendar)
{
    TodoMapping::ReadTodo read;
    if (TodoMapping::Read(calendar, read) == TodoMapping::Refusal::Repeating) {
        const qsizetype at = calendar.indexOf("\nSUMMARY:") + 9;
        return QString::fromUtf8(calendar.mid(at, calendar.indexOf('\n', at) - at).trimmed()) + u" (repeating)"_s;
    }
    return TextCodec::decode(read.row.Caption) + (read.row.Checked ? u" [x]"_s : u" [ ]"_s);
}

enum class Op { None, Text, SameText, Tick, Delete };
}
Q_DECLARE_METATYPE(Op)

class TestSyncEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<DavServer> m_server;
    std::unique_ptr<CalDavClient> m_dav;   // the third client: a phone, a test hand
    SyncAccount m_account;

    void servers()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }
    // The row's server, with an empty task list.
    bool setUp(int kind)
    {
        m_server = std::make_unique<DavServer>(DavServer::Kind(kind));
        if (!m_server->start()) {
            qWarning("%s", qPrintable(m_server->error()));
            return false;
        }
        m_dav = std::make_unique<CalDavClient>();
        m_dav->setCredentials(DavServer::user(), DavServer::password());
        const auto found = await<CalDavDiscovery>([&](auto done) { m_dav->discover(m_server->url(), done); });
        if (!found || !found->status.ok())
            return false;
        const auto made = await<CalDavWrite>([&](auto done) {
            m_dav->createTaskList(found->home, u"tasks"_s, u"Úlohy"_s, done);
        });
        if (!made || !made->status.ok())
            return false;
        m_account = SyncAccount{m_server->url(), DavServer::user(), made->url, u"Úlohy"_s, 15};
        return true;
    }
    // What the server's list holds: each item's summary and done mark, sorted.
    QStringList onServer(QList<CalDavItem> *items = nullptr)
    {
        const auto listing = await<CalDavListing>([&](auto done) { m_dav->listEtags(m_account.list, done); });
        if (!listing || !listing->status.ok())
            return {u"<listing failed>"_s};
        QList<QUrl> urls;
        for (const CalDavItemRef &ref : listing->items)
            urls << ref.url;
        if (urls.isEmpty())
            return {};
        const auto fetched = await<CalDavItems>([&](auto done) { m_dav->fetch(m_account.list, urls, done); });
        QStringList lines;
        for (const CalDavItem &item : fetched->items)
            lines << summary(item.data);
        if (items)
            *items = fetched->items;
        lines.sort();
        return lines;
    }
    int uidsOnServer()
    {
        QList<CalDavItem> items;
        onServer(&items);
        QSet<QByteArray> uids;
        for (const CalDavItem &item : items) {
            TodoMapping::ReadTodo read;
            TodoMapping::Read(item.data, read);
            uids.insert(read.uid);
        }
        return int(uids.size()) == int(items.size()) ? int(items.size()) : -1;
    }
    // Changes the server's item with this summary as another client would.
    bool changeOnServer(const QString &text, Op op)
    {
        QList<CalDavItem> items;
        onServer(&items);
        for (const CalDavItem &item : items) {
            TodoMapping::ReadTodo read;
            TodoMapping::Read(item.data, read);
            if (TextCodec::decode(read.row.Caption) != text)
                continue;
            if (op == Op::Delete) {
                const auto status = await<CalDavStatus>([&](auto done) { m_dav->remove(item.url, item.etag, done); });
                return status && status->ok();
            }
            if (op == Op::Text)
                read.row.Caption = TextCodec::encode(text + u" there"_s);
            else if (op == Op::SameText)
                read.row.Caption = TextCodec::encode(text + u" on both"_s);
            else if (op == Op::Tick)
                read.row.Checked = !read.row.Checked;
            const TodoMapping::WrittenTodo written =
                    TodoMapping::Write(read.row, read.uid, read.keptTodo, QDateTime::currentDateTimeUtc());
            const auto put = await<CalDavWrite>([&](auto done) { m_dav->put(item.url, written.keptTodo, item.etag, done); });
            return put && put->status.ok();
        }
        return false;
    }
    static void changeHere(Machine &m, const QString &text, Op op)
    {
        const TaskId id = m.byText(text);
        QVERIFY(id != NoTask);
        if (op == Op::Delete)
            QVERIFY(m.core->DeleteTask(id));
        else if (op == Op::Text)
            QVERIFY(m.core->EditTask(id, {text + u" here"_s, {}, {}, {}}));
        else if (op == Op::SameText)
            QVERIFY(m.core->EditTask(id, {text + u" on both"_s, {}, {}, {}}));
        else if (op == Op::Tick)
            QVERIFY(m.core->SetDone(id, !m.row(id).Checked));
    }

private slots:
    void cleanup()
    {
        m_dav.reset();
        m_server.reset();
    }

    // A change on one machine shows on the other after both sync.
    void changesReachTheOtherMachine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("change");
        const char *changes[] = {"add", "edit", "tick", "untick", "delete", "alarm", "snooze", "due date", "confirm alarm"};
        for (int kind : {int(DavServer::Radicale), int(DavServer::Xandikos)})
            for (int c = 0; c < int(std::size(changes)); ++c)
                QTest::addRow("%s: %s", kind == DavServer::Radicale ? "radicale" : "xandikos", changes[c]) << kind << c;
    }
    void changesReachTheOtherMachine()
    {
        QFETCH(int, kind);
        QFETCH(int, change);
        QVERIFY(setUp(kind));
        Machine a(m_account), b(m_account);
        const QDateTime ring = QDateTime::currentDateTime().addDays(3);
        const QDate ringDay = ring.date();
        const QTime ringTime(ring.time().hour(), ring.time().minute());
        TaskId task = NoTask;
        if (change != 0) {
            task = a.core->AddTask({u"Zavolať do banky"_s, QDate(2026, 12, 20), ringDay, ringTime});
            if (change == 3)
                a.core->SetDone(task, true);
            QVERIFY(a.sync().ok());
            QVERIFY(b.sync().ok());
            QCOMPARE(b.shown(), a.shown());
        }
        switch (change) {
        case 0:
            a.core->AddTask({u"kúpiť chlieb"_s, {}, {}, {}});
            break;
        case 1:
            a.core->EditTask(task, {u"Zavolať do banky, číslo účtu"_s, QDate(2026, 12, 20), ringDay, ringTime});
            break;
        case 2:
            a.core->SetDone(task, true);
            break;
        case 3:
            a.core->SetDone(task, false);
            break;
        case 4:
            a.core->DeleteTask(task);
            break;
        case 5:
            a.core->EditTask(task, {u"Zavolať do banky"_s, QDate(2026, 12, 20), ringDay.addDays(1), QTime(7, 15)});
            break;
        case 6:
            a.core->SnoozeAlarm(task, QDateTime(ringDay, ringTime).addSecs(600));
            break;
        case 7:
            a.core->EditTask(task, {u"Zavolať do banky"_s, QDate(2027, 1, 5), ringDay, ringTime});
            break;
        case 8:
            a.core->ConfirmAlarm(task);
            break;
        }
        const SyncReport sent = a.sync();
        QVERIFY2(sent.ok(), qPrintable(sent.status.message));
        QCOMPARE(sent.addedThere + sent.changedThere + sent.deletedThere, 1);
        // The server's changes applied are no change by the person: they
        // ask for no run of their own.
        QSignalSpy pending(b.engine.get(), &SyncEngine::localChangesPending);
        const SyncReport got = b.sync();
        QVERIFY2(got.ok(), qPrintable(got.status.message));
        QCOMPARE(pending.count(), 0);
        QCOMPARE(got.addedHere + got.changedHere + got.deletedHere, 1);
        QCOMPARE(b.shown(), a.shown());
        QCOMPARE(a.core->Tasks().count(), change == 4 ? 0 : 1);
        // Nothing goes back and forth after that.
        const SyncReport quiet = a.sync();
        QCOMPARE(quiet.addedThere + quiet.changedThere + quiet.deletedThere + quiet.addedHere + quiet.changedHere
                         + quiet.deletedHere,
                 0);
    }

    // Field by field against the state both sides last agreed on.
    void mergeTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Op>("here");
        QTest::addColumn<Op>("there");
        QTest::addColumn<QStringList>("after");   // on both machines and the server
        QTest::addColumn<int>("conflicts");
        struct Row {
            const char *name;
            Op here, there;
            QStringList after;
            int conflicts;
        };
        const Row rows[] = {
            {"unchanged here, changed there: theirs", Op::None, Op::Text, {u"t there [ ]"_s}, 0},
            {"changed here, unchanged there: ours", Op::Text, Op::None, {u"t here [ ]"_s}, 0},
            {"changed to the same on both", Op::SameText, Op::SameText, {u"t on both [ ]"_s}, 0},
            {"one field each: both changes", Op::Tick, Op::Text, {u"t there [x]"_s}, 0},
            {"a field changed both ways: both kept", Op::Text, Op::Text, {u"t here [ ]"_s, u"t there [ ]"_s}, 1},
            {"deleted here, unchanged there: deleted there", Op::Delete, Op::None, {}, 0},
            {"deleted here, changed there: theirs back", Op::Delete, Op::Text, {u"t there [ ]"_s}, 0},
            {"changed here, deleted there: ours again", Op::Text, Op::Delete, {u"t here [ ]"_s}, 0},
            {"unchanged here, deleted there: removed here", Op::None, Op::Delete, {}, 0},
        };
        for (int kind : {int(DavServer::Radicale), int(DavServer::Xandikos)})
            for (const Row &r : rows)
                QTest::addRow("%s: %s", kind == DavServer::Radicale ? "radicale" : "xandikos", r.name)
                        << kind << r.here << r.there << r.after << r.conflicts;
    }
    void mergeTable()
    {
        QFETCH(int, kind);
        QFETCH(Op, here);
        QFETCH(Op, there);
        QFETCH(QStringList, after);
        QFETCH(int, conflicts);
        QVERIFY(setUp(kind));
        Machine a(m_account), b(m_account);
        a.core->AddTask({u"t"_s, {}, {}, {}});
        a.core->AddTask({u"other"_s, {}, {}, {}});   // the list never empties
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        if (there != Op::None)
            QVERIFY(changeOnServer(u"t"_s, there));
        if (here != Op::None)
            changeHere(a, u"t"_s, here);
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QCOMPARE(report.conflicts, conflicts);
        QVERIFY(b.sync().ok());
        after << u"other [ ]"_s;
        after.sort();
        QCOMPARE(a.shown(), after);
        QCOMPARE(onServer(), after);
        QCOMPARE(b.shown(), after);
        QCOMPARE(uidsOnServer(), after.size());
        // In step: the next runs send and take nothing.
        const SyncReport again = a.sync();
        QCOMPARE(again.addedThere + again.changedThere + again.deletedThere + again.addedHere + again.changedHere
                         + again.deletedHere + again.conflicts,
                 0);
    }

    // A full machine to an empty list, then that list to an empty machine;
    // with nothing changed, a run is one request, across a restart too.
    void firstSyncBothWaysThenOneRequest_data() { servers(); }
    void firstSyncBothWaysThenOneRequest()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        a.core->AddTask({u"Zavolať do banky"_s, QDate(2026, 12, 20), QDate(2026, 12, 19), QTime(8, 30)});
        a.core->AddTask({u"buy bread\r\nand milk"_s, {}, {}, {}});
        a.core->SetDone(a.core->AddTask({u"pay the rent"_s, QDate(2026, 12, 1), {}, {}}), true);
        const SyncReport first = a.sync();
        QVERIFY2(first.ok(), qPrintable(first.status.message));
        QCOMPARE(first.addedThere, 3);
        QCOMPARE(uidsOnServer(), 3);

        Machine b(m_account);
        const SyncReport second = b.sync();
        QVERIFY2(second.ok(), qPrintable(second.status.message));
        QCOMPARE(second.addedHere, 3);
        QCOMPARE(second.addedThere, 0);
        QCOMPARE(b.shown(), a.shown());
        for (int i = 0; i < 3; ++i) {
            const TaskId id = b.core->Tasks().id(i);
            QCOMPARE(a.core->TaskByUid(b.core->TaskUid(id)) != NoTask, true);
        }
        QVERIFY(b.engine->lastSuccess().isValid());

        for (Machine *m : {&a, &b}) {
            const SyncReport idle = m->sync();
            QVERIFY(idle.ok());
            QCOMPARE(idle.requests, 1);
            m->restart();
            QVERIFY(m->engine->lastSuccess().isValid());
            const SyncReport restarted = m->sync();
            QVERIFY(restarted.ok());
            QCOMPARE(restarted.requests, 1);
            QCOMPARE(m->shown(), a.shown());
        }
    }

    // Another task list than the side file's state names starts afresh: a
    // first sync, the old list left as it was. No list: nothing is asked.
    // A second run() while one is out joins it.
    void anotherListStartsAfresh_data() { servers(); }
    void anotherListStartsAfresh()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        a.core->AddTask({u"a"_s, {}, {}, {}});
        a.core->AddTask({u"b"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        const SyncAccount first = m_account;
        const auto found = await<CalDavDiscovery>([&](auto done) { m_dav->discover(m_server->url(), done); });
        QVERIFY(found && found->status.ok());
        const auto made = await<CalDavWrite>([&](auto done) {
            m_dav->createTaskList(found->home, u"other"_s, u"Iné"_s, done);
        });
        QVERIFY(made && made->status.ok());
        m_account.list = made->url;
        a.account = m_account;
        a.engine->setAccount(m_account, DavServer::password());
        QVERIFY(a.core->DeleteTask(a.byText(u"b"_s)));   // a tombstone of the old list: not for this one

        std::optional<SyncReport> joined;
        a.engine->run([&](const SyncReport &r) { joined = r; });
        QVERIFY(a.engine->isRunning());
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QVERIFY(joined);
        QCOMPARE(joined->requests, report.requests);
        QCOMPARE(report.addedThere, 1);
        QCOMPARE(report.deletedThere, 0);
        QCOMPARE(onServer(), QStringList{u"a [ ]"_s});
        m_account = first;
        QCOMPARE(onServer(), (QStringList{u"a [ ]"_s, u"b [ ]"_s}));

        a.engine->setAccount(SyncAccount{}, {});
        QCOMPARE(a.sync().outcome, SyncReport::NotSetUp);
    }

    // The server's item changes between our fetch and our write: the write
    // gets 412, the run fetches and merges again, and sends the merge.
    void aRaceBetweenFetchAndWriteIsMerged_data() { servers(); }
    void aRaceBetweenFetchAndWriteIsMerged()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        a.core->AddTask({u"t"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        QVERIFY(changeOnServer(u"t"_s, Op::Tick));   // so that the run fetches
        a.core->EditTask(a.byText(u"t"_s), {u"t here"_s, {}, {}, {}});
        bool raced = false;
        a.engine->setPhaseHook([&](SyncEngine::Phase phase) {
            if (phase == SyncEngine::Phase::Fetched && !raced) {
                raced = true;
                [&] { QVERIFY(changeOnServer(u"t"_s, Op::Tick)); }();   // unticked again: a change since the fetch
                [&] { QVERIFY(changeOnServer(u"t"_s, Op::Tick)); }();
            }
            return true;
        });
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QVERIFY(raced);
        QCOMPARE(onServer(), QStringList{u"t here [x]"_s});
        QCOMPARE(a.shown(), QStringList{u"t here [x]"_s});
        QCOMPARE(report.conflicts, 0);
    }

    // The person edits while a run is out: a reply that comes later never
    // overwrites the edit. Made while the server's changes are fetched, it
    // is merged with them; made while our write is out, the next run sends it.
    void editsDuringARunAreKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("phase");
        for (int kind : {int(DavServer::Radicale), int(DavServer::Xandikos)}) {
            const char *server = kind == DavServer::Radicale ? "radicale" : "xandikos";
            QTest::addRow("%s: while fetching", server) << kind << int(SyncEngine::Phase::Fetched);
            QTest::addRow("%s: while writing", server) << kind << int(SyncEngine::Phase::Sent);
        }
    }
    void editsDuringARunAreKept()
    {
        QFETCH(int, kind);
        QFETCH(int, phase);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        a.core->AddTask({u"t"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        QVERIFY(changeOnServer(u"t"_s, Op::Text));   // "t there"
        a.core->AddTask({u"u"_s, {}, {}, {}});        // a write for the run to send
        int edits = 0;
        a.engine->setPhaseHook([&](SyncEngine::Phase at) {
            if (int(at) == phase && edits++ == 0) {
                const TaskId t = a.byText(phase == int(SyncEngine::Phase::Fetched) ? u"t"_s : u"t there"_s);
                [&] { QVERIFY(t != NoTask); }();
                a.core->SetDone(t, true);
            }
            return true;
        });
        QVERIFY(a.sync().ok());
        QCOMPARE(edits > 0, true);
        const QStringList after{u"t there [x]"_s, u"u [ ]"_s};
        QCOMPARE(a.shown(), after);
        if (phase == int(SyncEngine::Phase::Sent))
            QVERIFY(a.sync().changedThere == 1);
        QCOMPARE(onServer(), after);
        QCOMPARE(a.shown(), after);
    }

    // A repeating task on the server cannot be one row here: it stays
    // there untouched, and is never deleted there for not being here.
    void repeatingTasksStayOnTheServer_data() { servers(); }
    void repeatingTasksStayOnTheServer()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        const QByteArray repeating = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\n"
                                     "UID:weekly-1\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:water the plants\r\n"
                                     "DUE;VALUE=DATE:20261221\r\nRRULE:FREQ=WEEKLY\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        QUrl url = m_account.list;
        url.setPath(url.path() + u"weekly-1.ics"_s);
        const auto put = await<CalDavWrite>([&](auto done) { m_dav->put(url, repeating, {}, done); });
        QVERIFY(put && put->status.ok());
        Machine a(m_account);
        a.core->AddTask({u"a"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        QCOMPARE(a.shown(), QStringList{u"a [ ]"_s});
        QVERIFY(a.core->DeleteTask(a.byText(u"a"_s)));
        QVERIFY(a.sync().ok());
        a.restart();
        QVERIFY(a.sync().ok());
        QCOMPARE(onServer(), QStringList{u"water the plants (repeating)"_s});
        QVERIFY(a.shown().isEmpty());
    }

    // A data file put back from before a synced task was added lacks it,
    // with no tombstone: it is fetched again, never deleted there.
    void aTaskMissingFromTheDataFileComesBack_data() { servers(); }
    void aTaskMissingFromTheDataFileComesBack()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        a.core->AddTask({u"a"_s, {}, {}, {}});
        a.core->AddTask({u"b"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        const QByteArray older = readFile(a.dir.path() + u"/"_s + TaskFile::FileName);
        a.core->AddTask({u"c"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        a.core->SaveTasks();
        a.engine.reset();
        a.core.reset();
        writeFile(a.dir.path() + u"/"_s + TaskFile::FileName, older);
        a.start();
        QCOMPARE(a.core->Tasks().count(), 2);
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QCOMPARE(report.addedHere, 1);
        QCOMPARE(report.deletedThere, 0);
        QCOMPARE(a.shown(), (QStringList{u"a [ ]"_s, u"b [ ]"_s, u"c [ ]"_s}));
        QCOMPARE(uidsOnServer(), 3);
    }

    // The server away while both machines change the list: the runs fail
    // and change nothing; back, each machine's changes reach the other, the
    // same field changed on both sides keeps both.
    void anOfflinePeriodThenReconnection_data() { servers(); }
    void anOfflinePeriodThenReconnection()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account), b(m_account);
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
            a.core->AddTask({text, {}, {}, {}});
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        m_server->kill();
        changeHere(a, u"a"_s, Op::Text);
        changeHere(a, u"b"_s, Op::Tick);
        changeHere(a, u"e"_s, Op::Text);
        a.core->AddTask({u"from a"_s, {}, {}, {}});
        changeHere(b, u"c"_s, Op::Text);
        changeHere(b, u"d"_s, Op::Delete);
        changeHere(b, u"e"_s, Op::Tick);
        changeHere(b, u"a"_s, Op::SameText);
        b.core->AddTask({u"from b"_s, {}, {}, {}});
        const QStringList aBefore = a.shown(), bBefore = b.shown();
        for (Machine *m : {&a, &b}) {
            const SyncReport failed = m->sync();
            QCOMPARE(failed.outcome, SyncReport::Failed);
        }
        QCOMPARE(a.shown(), aBefore);
        QCOMPARE(b.shown(), bBefore);
        a.restart();
        QVERIFY(m_server->restart());
        QVERIFY(a.sync().ok());
        const SyncReport got = b.sync();
        QVERIFY2(got.ok(), qPrintable(got.status.message));
        QCOMPARE(got.conflicts, 1);
        QVERIFY(a.sync().ok());
        const QStringList all{u"a here [ ]"_s, u"a on both [ ]"_s, u"b [x]"_s, u"c here [ ]"_s, u"e here [x]"_s,
                              u"from a [ ]"_s, u"from b [ ]"_s};
        QCOMPARE(a.shown(), all);
        QCOMPARE(b.shown(), all);
        QCOMPARE(onServer().size(), all.size());
        QCOMPARE(uidsOnServer(), int(all.size()));
    }

    // A data file put back from before a synced task was deleted here still
    // has its row: the tombstone keeps it from coming back, here or there.
    void tombstonesKeepADeletedTaskDeleted_data() { servers(); }
    void tombstonesKeepADeletedTaskDeleted()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account), b(m_account);
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
            a.core->AddTask({text, {}, {}, {}});
        QVERIFY(a.sync().ok());
        a.core->SaveTasks();
        const QByteArray older = readFile(a.dir.path() + u"/"_s + TaskFile::FileName);
        QVERIFY(a.core->DeleteTask(a.byText(u"b"_s)));
        QCOMPARE(a.sync().deletedThere, 1);
        a.core->SaveTasks();
        a.engine.reset();
        a.core.reset();
        writeFile(a.dir.path() + u"/"_s + TaskFile::FileName, older);
        a.start();
        QCOMPARE(a.core->Tasks().count(), 3);
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QCOMPARE(report.addedThere, 0);
        QCOMPARE(report.deletedHere, 1);
        const QStringList left{u"a [ ]"_s, u"c [ ]"_s};
        QCOMPARE(a.shown(), left);
        QCOMPARE(onServer(), left);
        QVERIFY(b.sync().ok());
        QCOMPARE(b.shown(), left);
    }

    // A list emptied on the server while tasks were in step with it stops
    // the run with nothing applied.
    void anEmptiedServerListIsRefused_data() { servers(); }
    void anEmptiedServerListIsRefused()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
            a.core->AddTask({text, {}, {}, {}});
        QVERIFY(a.sync().ok());
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
            QVERIFY(changeOnServer(text, Op::Delete));
        const SyncReport report = a.sync();
        QCOMPARE(report.outcome, SyncReport::ServerEmptied);
        QCOMPARE(a.core->Tasks().count(), 3);
        QCOMPARE(uidsOnServer(), 0);
        // A restart does not slip past it.
        a.restart();
        QCOMPARE(a.sync().outcome, SyncReport::ServerEmptied);
        QCOMPARE(a.core->Tasks().count(), 3);
    }

    // Killed after the new tasks' addresses are on the disk and before
    // their writes: the next run makes no second copy of any.
    // An edit here before the next run is an edit of what was sent, not a
    // conflict with it.
    void aCrashBeforeTheWritesMakesNoDuplicate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sent");     // the writes arrived before the "crash"
        QTest::addColumn<bool>("edited");   // "b" edited here after it
        for (const auto &[kind, name] : {std::pair{DavServer::Radicale, "radicale"}, {DavServer::Xandikos, "xandikos"}}) {
            QTest::addRow("%s, nothing sent", name) << int(kind) << false << false;
            QTest::addRow("%s, all sent", name) << int(kind) << true << false;
            QTest::addRow("%s, nothing sent, then an edit", name) << int(kind) << false << true;
            QTest::addRow("%s, all sent, then an edit", name) << int(kind) << true << true;
        }
    }
    void aCrashBeforeTheWritesMakesNoDuplicate()
    {
        QFETCH(int, kind);
        QFETCH(bool, sent);
        QFETCH(bool, edited);
        QVERIFY(setUp(kind));
        Machine a(m_account);
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
            a.core->AddTask({text, {}, {}, {}});
        a.core->SaveTasks();
        a.engine->setPhaseHook([](SyncEngine::Phase phase) { return phase != SyncEngine::Phase::Recorded; });
        QVERIFY(!a.sync().ok());
        if (sent) {
            // Sent as the killed run would have, its answers never recorded.
            for (int i = 0; i < 3; ++i) {
                const TaskId id = a.core->Tasks().id(i);
                const TodoMapping::WrittenTodo w = TodoMapping::Write(a.core->Tasks().row(i), a.core->TaskUid(id),
                                                                      {}, QDateTime::currentDateTimeUtc());
                const QUrl url = QUrl::fromEncoded(a.core->TaskSyncState(id).href);
                QVERIFY(!url.isEmpty());
                const auto put = await<CalDavWrite>([&](auto done) { m_dav->put(url, w.keptTodo, {}, done); });
                QVERIFY(put && put->status.ok());
            }
        }
        // Killed: the next start reads what the files hold.
        a.engine.reset();
        a.core.reset();
        a.start();
        if (edited)
            changeHere(a, u"b"_s, Op::Text);
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QCOMPARE(uidsOnServer(), 3);
        QCOMPARE(a.core->Tasks().count(), 3);
        QCOMPARE(report.conflicts, 0);
        const QStringList both{u"a [ ]"_s, edited ? u"b here [ ]"_s : u"b [ ]"_s, u"c [ ]"_s};
        QCOMPARE(a.shown(), both);
        QCOMPARE(onServer(), both);
        QCOMPARE(a.sync().requests, 1);
    }

    // Killed after the data file took tasks from the server and before the
    // side file named them: the rows come back without their UIDs. The next
    // run finds them in the server's items, with no second copy either side.
    void aLostSideFileWriteMakesNoDuplicate_data() { servers(); }
    void aLostSideFileWriteMakesNoDuplicate()
    {
        QFETCH(int, kind);
        QVERIFY(setUp(kind));
        Machine a(m_account), b(m_account);
        a.core->AddTask({u"mine"_s, {}, {}, {}});
        QVERIFY(a.sync().ok());
        for (const QString &text : {u"x"_s, u"y"_s})
            b.core->AddTask({text, {}, {}, {}});
        QVERIFY(b.sync().ok());
        const QString sideFile = a.dir.path() + u"/"_s + UidFile::FileName;
        const QByteArray before = readFile(sideFile);
        QCOMPARE(a.sync().addedHere, 2);
        a.core->SaveTasks();
        a.engine.reset();
        a.core.reset();
        writeFile(sideFile, before);
        a.start();
        const SyncReport report = a.sync();
        QVERIFY2(report.ok(), qPrintable(report.status.message));
        QCOMPARE(report.addedHere + report.addedThere + report.conflicts, 0);
        const QStringList all{u"mine [ ]"_s, u"x [ ]"_s, u"y [ ]"_s};
        QCOMPARE(a.shown(), all);
        QCOMPARE(uidsOnServer(), 3);
        QCOMPARE(a.sync().requests, 1);
        // The UIDs are the server's: an edit on the other machine finds them.
        changeHere(b, u"x"_s, Op::Text);
        QVERIFY(b.sync().ok());
        QCOMPARE(a.sync().changedHere, 1);
        QCOMPARE(a.shown(), (QStringList{u"mine [ ]"_s, u"x here [ ]"_s, u"y [ ]"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
