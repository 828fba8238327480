// The sync against another client on the same task list: Debian's
// python3-caldav, driven by tests/interop/caldav_peer.py, writes and reads
// the items as a phone or a terminal program would, sharing none of our
// code. What it writes must show here as it meant (due dates in other zones,
// relative alarms, completions), what we send must read there as we meant,
// and what only it knows must survive our changes.
#include "core/CalDavClient.h"
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "testlib/Await.h"
#include "testlib/DavServer.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QString PeerScript = QStringLiteral(TIDE_FIXTURES "/../interop/caldav_peer.py");
const QString PeerTasks = QStringLiteral(TIDE_FIXTURES "/../interop/peer-tasks.ics");

using TestSupport::await;

TaskId byText(Organizer &core, const QString &text)
{
    for (int i = 0; i < core.Tasks().count(); ++i)
        if (RowTexts::Text(core.Tasks().row(i)) == text)
            return core.Tasks().id(i);
    return NoTask;
}

const TaskRow *rowOf(Organizer &core, const QString &text)
{
    const TaskId id = byText(core, text);
    const int i = id == NoTask ? -1 : core.Tasks().indexOf(id);
    return i < 0 ? nullptr : &core.Tasks().row(i);
}
}

class TestSyncInterop : public QObject {
    Q_OBJECT

    std::unique_ptr<DavServer> m_server;
    QUrl m_list;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Organizer> m_core;
    std::unique_ptr<SyncEngine> m_engine;

    // Runs the peer; its standard output, or nothing when it failed.
    std::optional<QByteArray> peer(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{PeerScript, args.first(), m_list.toString()} + args.mid(1));
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("peer %s: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
            return std::nullopt;
        }
        return p.readAllStandardOutput();
    }
    // What the peer reads of each item, by UID.
    QMap<QString, QJsonObject> peerView()
    {
        QMap<QString, QJsonObject> byUid;
        const auto out = peer({u"dump"_s});
        if (out)
            for (const QJsonValue v : QJsonDocument::fromJson(*out).array())
                byUid.insert(v[u"uid"].toString(), v.toObject());
        return byUid;
    }
    QJsonObject peerItem(const QString &summary)
    {
        for (const QJsonObject &o : peerView())
            if (o[u"summary"].toString() == summary)
                return o;
        return {};
    }
    bool sync()
    {
        const auto report = await<SyncReport>([&](auto done) { m_engine->run(done); });
        if (!report) {
            qWarning("the sync did not end");
            return false;
        }
        if (!report->ok())
            qWarning("sync: outcome %d, %s", int(report->outcome), qPrintable(report->status.message));
        return report->ok();
    }

private slots:
    void initTestCase()
    {
        // New York's evening is the next morning here: a due date-time in
        // another zone must land on the day it is here.
        qputenv("TZ", "Europe/Bratislava");
        QVERIFY2(QFile::exists(PeerScript), qPrintable(PeerScript));
    }

    void init()
    {
        QFETCH_GLOBAL(int, kind);
        m_server = std::make_unique<DavServer>(DavServer::Kind(kind));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CalDavClient client;
        client.setCredentials(DavServer::user(), DavServer::password());
        const auto found = await<CalDavDiscovery>([&](auto done) { client.discover(m_server->url(), done); });
        QVERIFY(found && found->status.ok());
        const auto made = await<CalDavWrite>([&](auto done) {
            client.createTaskList(found->home, u"interop"_s, u"Interop"_s, done);
        });
        QVERIFY(made && made->status.ok());
        m_list = made->url;

        m_dir = std::make_unique<QTemporaryDir>();
        m_core = std::make_unique<Organizer>(m_dir->path() + u"/"_s);
        m_core->LoadTasks();
        m_engine = std::make_unique<SyncEngine>(*m_core);
        SyncAccount account;
        account.server = m_server->url();
        account.user = DavServer::user();
        account.list = m_list;
        m_engine->setAccount(account, DavServer::password());
    }

    void cleanup()
    {
        m_engine.reset();
        m_core.reset();
        m_dir.reset();
        m_server.reset();
    }

    void initTestCase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }

    // What the peer wrote shows here as it meant it; its repeating task,
    // which one row cannot show, stays on the server untouched.
    void peerTasksShowHere()
    {
        QVERIFY(peer({u"put"_s, PeerTasks}));
        QVERIFY(sync());

        QCOMPARE(m_core->Tasks().count(), 3);
        const TaskRow *ny = rowOf(*m_core, u"Call New York"_s);
        QVERIFY(ny);
        QCOMPARE(RowTexts::DueDate(*ny), std::optional<QDate>(QDate(2026, 12, 21)));
        // 23:30 in New York (UTC-5) is 04:30 UTC; the alarm is half an hour
        // before the due moment.
        QCOMPARE(RowTexts::ReadAlarmInstant(*ny), std::optional<QDateTime>(QDateTime(QDate(2026, 12, 21), QTime(4, 0), QTimeZone::utc())));
        QVERIFY(!ny->Checked);

        const TaskRow *rent = rowOf(*m_core, u"Pay the rent"_s);
        QVERIFY(rent);
        QCOMPARE(RowTexts::DueDate(*rent), std::optional<QDate>(QDate(2026, 12, 24)));
        QVERIFY(!RowTexts::HasAlarm(*rent));

        const TaskRow *passport = rowOf(*m_core, u"Renew the passport"_s);
        QVERIFY(passport);
        QVERIFY(passport->Checked);

        QVERIFY(!rowOf(*m_core, u"Take out the bins"_s));
        QVERIFY(sync());
        QVERIFY(peerView().contains(u"peer-weekly@example.org"_s));
        QCOMPARE(peerView().size(), 4);
    }

    // A change made here reaches the peer with everything only it knows:
    // priority, categories, its own property, the relative alarm and the
    // due date in its zone.
    void ourChangeKeepsThePeersProperties()
    {
        QVERIFY(peer({u"put"_s, PeerTasks}));
        QVERIFY(sync());
        const TaskId ny = byText(*m_core, u"Call New York"_s);
        QVERIFY(ny != NoTask);
        const TaskRow row = m_core->Tasks().row(m_core->Tasks().indexOf(ny));
        TaskInput input{u"Call New York about the contract"_s, RowTexts::DueDate(row), {}, {}};
        const auto alarm = RowTexts::ReadAlarmMoment(row);
        QVERIFY(alarm);
        input.alarmDate = alarm->date();
        input.alarmTime = alarm->time();
        QVERIFY(m_core->EditTask(ny, input));
        QVERIFY(sync());

        const QJsonObject item = peerView().value(u"peer-ny@example.org"_s);
        QCOMPARE(item[u"summary"].toString(), u"Call New York about the contract"_s);
        QCOMPARE(item[u"priority"].toString(), u"1"_s);
        QCOMPARE(item[u"categories"].toString(), u"work"_s);
        QCOMPARE(item[u"extra"][u"X-PEER-COLOUR"].toString(), u"teal"_s);
        QCOMPARE(item[u"due"].toString(), u"20261220T233000"_s);
        QCOMPARE(item[u"due_params"][u"TZID"].toString(), u"America/New_York"_s);
        const QJsonArray alarms = item[u"alarms"].toArray();
        QCOMPARE(alarms.size(), 1);
        QCOMPARE(alarms.at(0)[u"trigger"].toString(), u"-PT30M"_s);
        QCOMPARE(alarms.at(0)[u"params"][u"RELATED"].toString(), u"END"_s);
    }

    // What we send reads there as we meant it: the due day as a date, the
    // alarm as its moment, and a tick as a completion.
    void ourTasksReadThere()
    {
        TaskInput input{u"Zavolať do banky"_s, QDate(2026, 12, 20), QDate(2026, 12, 20), QTime(17, 0)};
        const TaskId id = m_core->AddTask(input);
        QVERIFY(sync());

        QJsonObject item = peerItem(u"Zavolať do banky"_s);
        QVERIFY(!item.isEmpty());
        QCOMPARE(item[u"uid"].toString(), QString::fromUtf8(m_core->TaskUid(id)));
        QCOMPARE(item[u"due"].toString(), u"20261220"_s);
        QCOMPARE(item[u"due_params"][u"VALUE"].toString(), u"DATE"_s);
        QVERIFY(item[u"status"].toString() != u"COMPLETED"_s);
        const QJsonArray alarms = item[u"alarms"].toArray();
        QCOMPARE(alarms.size(), 1);
        // 17:00 in Bratislava in December is 16:00 UTC.
        QCOMPARE(alarms.at(0)[u"trigger"].toString(), u"20261220T160000Z"_s);

        QVERIFY(m_core->SetDone(id, true));
        QVERIFY(sync());
        item = peerItem(u"Zavolať do banky"_s);
        QCOMPARE(item[u"status"].toString(), u"COMPLETED"_s);
        QVERIFY(!item[u"completed"].toString().isEmpty());
        QCOMPARE(item[u"percent"].toString(), u"100"_s);
    }

    // The peer's tick, its new text and its delete all show here.
    void peerChangesShowHere()
    {
        QVERIFY(peer({u"put"_s, PeerTasks}));
        QVERIFY(sync());
        QVERIFY(peer({u"complete"_s, u"peer-date@example.org"_s}));
        QVERIFY(peer({u"summary"_s, u"peer-ny@example.org"_s, u"Call Boston"_s}));
        QVERIFY(peer({u"delete"_s, u"peer-done@example.org"_s}));
        QVERIFY(sync());

        const TaskRow *rent = rowOf(*m_core, u"Pay the rent"_s);
        QVERIFY(rent);
        QVERIFY(rent->Checked);
        QVERIFY(rowOf(*m_core, u"Call Boston"_s));
        QVERIFY(!rowOf(*m_core, u"Call New York"_s));
        QVERIFY(!rowOf(*m_core, u"Renew the passport"_s));
        QCOMPARE(m_core->Tasks().count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSyncInterop)
#include "tst_syncinterop.moc"
