// What the core keeps for the sync with a server: each task's state and the
// list's, across restarts and deletes; the tombstones a delete by the person
// leaves and an undo takes back; and the server's changes applied without
// an undo step, keeping the tasks' ids.
#include "alarms/AlarmSchedule.h"
#include "core/CommandApply.h"
#include "core/Organizer.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/UidFile.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {
TaskId byText(Organizer &core, const QString &text)
{
    for (int i = 0; i < core.Tasks().count(); ++i)
        if (TextCodec::decode(core.Tasks().row(i).Caption) == text)
            return core.Tasks().id(i);
    return NoTask;
}

Organizer::SyncState synced(const QByteArray &name)
{
    return {"/tester/tasks/" + name + ".ics", "\"etag-" + name + "\"", UidFile::SyncedFields{name}};
}

enum class Removal { Delete, ClearDone, CommandLine };
}
Q_DECLARE_METATYPE(Removal)

class TestOrganizerSync : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path() + u"/"_s; }

    std::unique_ptr<Organizer> start() const
    {
        auto core = std::make_unique<Organizer>(folder());
        core->LoadTasks();
        core->SortRows();
        return core;
    }
    // Three done tasks, "a" and "b" on the server, "c" never sent.
    std::unique_ptr<Organizer> startSynced() const
    {
        auto core = start();
        core->StartSyncList("http://127.0.0.1/tester/tasks/");
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s}) {
            const TaskId id = core->AddTask({text, {}, {}, {}});
            core->SetDone(id, true);
            if (text != u"c"_s)
                core->SetTaskSyncState(id, synced(text.toUtf8()));
        }
        core->SaveTasks();
        return core;
    }
    UidFile::Contents sideFile() const { return UidFile::Parse(readFile(folder() + UidFile::FileName)).contents; }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void stateSurvivesARestart()
    {
        {
            auto core = startSynced();
            core->SetSyncToken("token-7");
            core->SetLastSyncSuccess(QDateTime(QDate(2026, 12, 17), QTime(21, 0), Qt::UTC));
            QVERIFY(core->DeleteTask(byText(*core, u"b"_s)));
            // Another task's edit writes the side file again, state and all.
            QVERIFY(core->EditTask(byText(*core, u"a"_s), {u"a, edited"_s, {}, {}, {}}));
            core->SaveTasks();
        }
        auto core = start();
        const Organizer::SyncState a = core->TaskSyncState(byText(*core, u"a, edited"_s));
        QCOMPARE(a.href, synced("a").href);
        QCOMPARE(a.etag, synced("a").etag);
        QVERIFY(a.synced == synced("a").synced);
        QVERIFY(core->TaskSyncState(byText(*core, u"c"_s)).href.isEmpty());
        QCOMPARE(core->SyncList().url, "http://127.0.0.1/tester/tasks/");
        QCOMPARE(core->SyncList().syncToken, "token-7");
        QCOMPARE(core->SyncList().lastSuccessMs,
                 QDateTime(QDate(2026, 12, 17), QTime(21, 0), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(core->SyncList().tombstones.size(), 1);
        QCOMPARE(core->SyncList().tombstones[0].href, synced("b").href);
        QCOMPARE(core->SyncList().tombstones[0].etag, synced("b").etag);

        // Another list starts afresh.
        core->StartSyncList("http://127.0.0.1/tester/other/");
        QVERIFY(core->TaskSyncState(byText(*core, u"a, edited"_s)).href.isEmpty());
        QVERIFY(core->SyncList().tombstones.isEmpty());
        QVERIFY(core->SyncList().syncToken.isEmpty());
    }

    // A delete by the person of a task the server has leaves a tombstone,
    // whichever way it was deleted; one never sent leaves none; an undo
    // takes it back.
    void deletesLeaveTombstones_data()
    {
        QTest::addColumn<Removal>("removal");
        QTest::newRow("Delete") << Removal::Delete;
        QTest::newRow("Clear done") << Removal::ClearDone;
        QTest::newRow("the command line, on the files") << Removal::CommandLine;
    }
    void deletesLeaveTombstones()
    {
        QFETCH(Removal, removal);
        auto core = startSynced();
        QByteArray uidA = core->TaskUid(byText(*core, u"a"_s));
        switch (removal) {
        case Removal::Delete:
            QVERIFY(core->DeleteTask(byText(*core, u"a"_s)));
            QVERIFY(core->DeleteTask(byText(*core, u"c"_s)));
            break;
        case Removal::ClearDone:
            QCOMPARE(core->ClearDone(), 3);
            break;
        case Removal::CommandLine: {
            core.reset();
            CommandRequest request{CommandRequest::Command::Delete};
            for (int n : {1, 1, 1}) {   // a, b, c in turn
                request.number = n;
                QCOMPARE(CommandApply::ApplyToFiles(folder(), request, QDateTime::currentDateTime()).exitCode, 0);
            }
            QCOMPARE(sideFile().list->tombstones.size(), 2);
            QCOMPARE(sideFile().list->tombstones[0].uid, uidA);
            return;
        }
        }
        QList<QByteArray> tombstoned;
        for (const UidFile::Tombstone &t : core->SyncList().tombstones)
            tombstoned.append(t.href);
        const QList<QByteArray> expected = removal == Removal::Delete ? QList<QByteArray>{synced("a").href}
                                                                      : QList<QByteArray>{synced("a").href, synced("b").href};
        QCOMPARE(tombstoned, expected);
        QCOMPARE(core->SyncList().tombstones[0].uid, uidA);
        core->SaveTasks();
        QCOMPARE(sideFile().list->tombstones.size(), expected.size());

        if (removal == Removal::Delete)
            QVERIFY(!core->Undo().isEmpty());   // c
        QVERIFY(!core->Undo().isEmpty());
        QVERIFY(core->SyncList().tombstones.isEmpty());
        QCOMPARE(core->TaskSyncState(byText(*core, u"a"_s)).href, synced("a").href);
    }

    // A task's PUT may answer after the person deleted it: its tombstone
    // takes the new ETag, or the delete it waits for would fail on a stale one.
    void aLateAnswerReachesTheTombstone()
    {
        auto core = startSynced();
        const TaskId a = byText(*core, u"a"_s);
        QVERIFY(core->DeleteTask(a));
        Organizer::SyncState answered = synced("a");
        answered.etag = "\"etag-a-2\"";
        core->SetTaskSyncState(a, answered);
        QCOMPARE(core->SyncList().tombstones.size(), 1);
        QCOMPARE(core->SyncList().tombstones[0].etag, "\"etag-a-2\"");
    }

    void oldTombstonesGo_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("kept");
        QTest::newRow("89 days") << 89 << true;
        QTest::newRow("91 days") << 91 << false;
    }
    void oldTombstonesGo()
    {
        QFETCH(int, days);
        QFETCH(bool, kept);
        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 9, 1), QTime(12, 0)));
        auto core = startSynced();
        QVERIFY(core->DeleteTask(byText(*core, u"a"_s)));
        core->SaveTasks();
        clock.advance(qint64(days) * 24 * 3600 * 1000);
        QVERIFY(core->WriteSyncState());
        QCOMPARE(sideFile().list->tombstones.size(), kept ? 1 : 0);
    }

    // The server's changes: a changed task keeps its id (an open dialog acts
    // on it) and its alarm rings at the new moment; a removed one is gone;
    // none of it is a step the person can undo; both files have it.
    void serverChangesKeepIds()
    {
        auto core = startSynced();
        const TaskId a = byText(*core, u"a"_s), b = byText(*core, u"b"_s);
        const QDateTime ring = QDateTime::currentDateTime().addDays(2);
        TaskRow changed;
        changed.Caption = TextCodec::encode(u"a from the phone"_s);
        RowTexts::SetAlarm(changed, ring.date(), QTime(ring.time().hour(), ring.time().minute()));
        changed.ImageIndex = TaskRow::BellYellow;
        TaskRow added;
        added.Caption = "new there";
        Organizer::ServerChanges server;
        server.changed.append({a, {changed, {}, "BEGIN:VCALENDAR\r\nX-KEPT:1\r\nEND:VCALENDAR\r\n", synced("a2")}});
        server.removed.append(b);
        server.added.append({added, "uid-from-the-phone", {}, synced("n")});
        QSignalSpy steps(core.get(), &Organizer::historyChanged);
        const QList<TaskId> ids = core->ApplyServerChanges(server);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(core->Tasks().indexOf(b), -1);
        QCOMPARE(core->Tasks().row(core->Tasks().indexOf(a)).Caption, changed.Caption);
        QCOMPARE(core->TaskSyncState(a).etag, synced("a2").etag);
        QCOMPARE(core->TaskByUid("uid-from-the-phone"), ids[0]);
        QCOMPARE(steps.count(), 0);
        QCOMPARE(core->Alarms().Alarms().size(), 1);
        QCOMPARE(core->Alarms().Alarms()[0].Name, QString::number(a));
        QVERIFY(core->SyncList().tombstones.isEmpty());

        const auto saved = [this] {
            const UidFile::Contents side = sideFile();
            return std::any_of(side.entries.cbegin(), side.entries.cend(),
                               [](const UidFile::Entry &e) { return e.uid == "uid-from-the-phone"; });
        };
        QTRY_VERIFY(saved());
        auto again = start();
        QCOMPARE(again->Tasks().count(), 3);
        const TaskId n = again->TaskByUid("uid-from-the-phone");
        QVERIFY(n != NoTask);
        QCOMPARE(again->TaskSyncState(n).href, synced("n").href);
        QCOMPARE(again->KeptTodo(byText(*again, u"a from the phone"_s)), server.changed[0].second.keptTodo);
    }

    // A synced task that an older data file put back lacks, with no
    // tombstone, was not deleted here: the next sync must list the server
    // whole to bring it back, so the token goes.
    void aTaskMissingFromTheDataFileDropsTheToken()
    {
        QByteArray older;
        {
            auto core = startSynced();
            QVERIFY(core->DeleteTask(byText(*core, u"a"_s)));
            core->SaveTasks();
            older = readFile(folder() + TaskFile::FileName);   // b and c
            QVERIFY(!core->Undo().isEmpty());
            core->SetSyncToken("token-7");
            core->SaveTasks();
            QCOMPARE(sideFile().list->syncToken, "token-7");
        }
        {
            auto core = start();
            QCOMPARE(core->SyncList().syncToken, "token-7");   // nothing missing
        }
        writeFile(folder() + TaskFile::FileName, older);
        auto core = start();
        QCOMPARE(core->Tasks().count(), 2);
        QVERIFY(core->SyncList().syncToken.isEmpty());
        QVERIFY(core->SyncList().tombstones.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOrganizerSync)
#include "tst_organizersync.moc"
