// A sync killed at any moment repeats nothing twice and loses nothing: a
// child syncs the folder's list (sync_child) and is killed with SIGKILL at
// random moments, with tasks added, edited and deleted here between the
// kills. Then a run to the end: every task is here once and on the server
// once, under the same UID with the same text, and a new machine syncing
// the list gets the same tasks. Against both Debian servers.
#include "core/CalDavClient.h"
#include "core/Organizer.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include "testlib/Await.h"
#include "testlib/DavServer.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
constexpr int StartTasks = 150;
constexpr int WantedKills = 200;
// Per server; a slow machine reports fewer kills rather than running on.
constexpr qint64 TimeBoundMs = 150'000;

using TestSupport::await;

QString childPath()
{
    return QString::fromLocal8Bit(qgetenv("TIDE_SYNC_CHILD"));
}

// The tasks of a folder: text by UID.
QMap<QByteArray, QString> tasksIn(const QString &folder)
{
    Organizer core(folder);
    core.KeepNoSchedule();
    core.LoadTasks();
    QMap<QByteArray, QString> tasks;
    for (int i = 0; i < core.Tasks().count(); ++i) {
        const QByteArray uid = core.TaskUid(core.Tasks().id(i));
        if (tasks.contains(uid))
            qWarning("UID %s twice here", uid.constData());
        tasks.insert(uid, RowTexts::Text(core.Tasks().row(i)));
    }
    return tasks;
}
}

class TestSyncKill : public QObject {
    Q_OBJECT

    QUrl m_list;
    QStringList m_expected;   // the texts the list must end with, each once
    int m_next = 0;

    QStringList childArgs(const QString &folder) const
    {
        return {folder, m_list.toString(), DavServer::user(), DavServer::password()};
    }
    // One sync to its end; false when it failed.
    bool syncToEnd(const QString &folder)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(childPath(), childArgs(folder));
        return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    // What the person does between two runs: new tasks, and now and then
    // an edit or a delete.
    void changeHere(const QString &folder, int round)
    {
        Organizer core(folder);
        core.KeepNoSchedule();
        core.LoadTasks();
        core.SortRows();
        auto *random = QRandomGenerator::global();
        for (int n = 1 + random->bounded(3); n > 0; --n) {
            const QString text = u"task %1"_s.arg(m_next++);
            core.AddTask(TaskInput{text, QDate(2026, 12, 1).addDays(random->bounded(60)), {}, {}});
            m_expected << text;
        }
        if (round % 3 == 0 && core.Tasks().count() > 0) {
            const int i = random->bounded(core.Tasks().count());
            m_expected.removeOne(RowTexts::Text(core.Tasks().row(i)));
            QVERIFY(core.DeleteTask(core.Tasks().id(i)));
        }
        if (round % 4 == 1 && core.Tasks().count() > 0) {
            const int i = random->bounded(core.Tasks().count());
            const TaskRow row = core.Tasks().row(i);
            const QString was = RowTexts::Text(row);
            const QString now = was + u" (edited)"_s;
            QVERIFY(core.EditTask(core.Tasks().id(i), TaskInput{now, RowTexts::DueDate(row), {}, {}}));
            m_expected.replace(m_expected.indexOf(was), now);
        }
        core.SaveTasks();
    }
    // Every item on the server: text by UID, each UID once.
    std::optional<QMap<QByteArray, QString>> tasksThere()
    {
        CalDavClient client;
        client.setCredentials(DavServer::user(), DavServer::password());
        const auto listing = await<CalDavListing>([&](auto done) { client.listEtags(m_list, done); });
        if (!listing || !listing->status.ok())
            return std::nullopt;
        QList<QUrl> urls;
        for (const CalDavItemRef &ref : listing->items)
            urls << ref.url;
        const auto items = await<CalDavItems>([&](auto done) { client.fetch(m_list, urls, done); });
        if (!items || !items->status.ok())
            return std::nullopt;
        QMap<QByteArray, QString> tasks;
        for (const CalDavItem &item : items->items) {
            TodoMapping::ReadTodo todo;
            if (TodoMapping::Read(item.data, todo) != TodoMapping::Refusal::None)
                return std::nullopt;
            if (tasks.contains(todo.uid))
                qWarning("UID %s twice on the server", todo.uid.constData());
            tasks.insert(todo.uid, RowTexts::Text(todo.row));
        }
        if (tasks.size() != items->items.size())
            return std::nullopt;
        return tasks;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(childPath()), "TIDE_SYNC_CHILD names the sync child");
    }

    void killedRunsRepeatNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }
    void killedRunsRepeatNothing()
    {
        QFETCH(int, kind);
        DavServer server{DavServer::Kind(kind)};
        QVERIFY2(server.start(), qPrintable(server.error()));
        {
            CalDavClient client;
            client.setCredentials(DavServer::user(), DavServer::password());
            const auto found = await<CalDavDiscovery>([&](auto done) { client.discover(server.url(), done); });
            QVERIFY(found && found->status.ok());
            const auto made = await<CalDavWrite>([&](auto done) {
                client.createTaskList(found->home, u"killed"_s, u"Killed"_s, done);
            });
            QVERIFY(made && made->status.ok());
            m_list = made->url;
        }

        QTemporaryDir dir;
        const QString folder = dir.path() + u"/here/"_s;
        QVERIFY(QDir().mkpath(folder));
        m_expected.clear();
        m_next = 0;
        {
            Organizer core(folder);
            core.KeepNoSchedule();
            core.LoadTasks();
            for (int i = 0; i < StartTasks; ++i) {
                const QString text = u"task %1"_s.arg(m_next++);
                core.AddTask(TaskInput{text, {}, {}, {}});
                m_expected << text;
            }
            core.SaveTasks();
        }

        // Kills land anywhere in a run: the window is as long as a whole
        // run with the same changes takes, measured now and then.
        auto *random = QRandomGenerator::global();
        qint64 runMs = 0;
        int kills = 0, finished = 0;
        QElapsedTimer spent;
        spent.start();
        for (int round = 0; kills < WantedKills && spent.elapsed() < TimeBoundMs; ++round) {
            changeHere(folder, round);
            if (QTest::currentTestFailed())
                return;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer run;
            child.start(childPath(), childArgs(folder));
            QVERIFY(child.waitForStarted());
            run.start();
            const bool measure = round % 25 == 0;
            const int delay = measure ? 120000 : random->bounded(int(std::max<qint64>(runMs, 20)));
            if (child.waitForFinished(delay)) {
                ++finished;
                if (measure)
                    runMs = run.elapsed();
                QVERIFY2(child.exitCode() == 0, "a run failed");
                continue;
            }
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            ++kills;
        }
        qInfo("%d kills, %d runs to the end, in %lld ms", kills, finished, spent.elapsed());

        QVERIFY(syncToEnd(folder));
        QVERIFY(syncToEnd(folder));
        const QMap<QByteArray, QString> here = tasksIn(folder);
        QStringList extra = here.values(), missing = m_expected;
        for (const QString &t : std::as_const(m_expected))
            extra.removeOne(t);
        for (const QString &t : here)
            missing.removeOne(t);
        QVERIFY2(extra.isEmpty() && missing.isEmpty(),
                 qPrintable(u"here too: %1; missing: %2"_s.arg(extra.join(u", "_s), missing.join(u", "_s))));
        const auto there = tasksThere();
        QVERIFY(there);
        QCOMPARE(*there, here);

        const QString other = dir.path() + u"/other/"_s;
        QVERIFY(QDir().mkpath(other));
        QVERIFY(syncToEnd(other));
        QCOMPARE(tasksIn(other), here);
    }
};

QTEST_GUILESS_MAIN(TestSyncKill)
#include "tst_synckill.moc"
