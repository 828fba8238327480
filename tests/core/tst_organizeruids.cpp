// The tasks' lasting identities across starts: the side file the core
// writes after every save of the data file and binds to the rows at
// start-up, and what becomes of the list when that file is gone, damaged,
// from another program, or cannot be written.
#include "core/CommandApply.h"
#include "core/Organizer.h"
#include "platform/Errors.h"
#include "platform/FileLock.h"
#include "platform/TextCodec.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/UidFile.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {
TaskInput input(const QString &text, std::optional<QDate> due = {})
{
    return TaskInput{text, due, {}, {}};
}

// Each task's UID by its text (texts are distinct in these lists).
QMap<QString, QByteArray> uidsByText(Organizer &core)
{
    QMap<QString, QByteArray> uids;
    for (int i = 0; i < core.Tasks().count(); ++i)
        uids.insert(TextCodec::decode(core.Tasks().row(i).Caption), core.TaskUid(core.Tasks().id(i)));
    return uids;
}

TaskId byText(Organizer &core, const QString &text)
{
    for (int i = 0; i < core.Tasks().count(); ++i)
        if (TextCodec::decode(core.Tasks().row(i).Caption) == text)
            return core.Tasks().id(i);
    return NoTask;
}

enum class Change { Nothing, Sort, EditText, EditDue, Tick, Remove, Add, All };

// Makes the change to the five tasks of startWithFive; `expected` follows
// the texts the tasks still in the list now have.
void makeChange(Organizer &core, Change change, QMap<QString, QByteArray> &expected)
{
    const bool all = change == Change::All;
    if (change == Change::Sort || all) {
        SettingsRecord settings = core.Settings();
        settings.NoTerminSortEnd = !settings.NoTerminSortEnd;
        core.UseSettings(settings);
        core.SortRows();
    }
    if (change == Change::EditText || all) {
        QVERIFY(core.EditTask(byText(core, u"buy bread"_s), input(u"buy rye bread"_s)));
        expected.insert(u"buy rye bread"_s, expected.take(u"buy bread"_s));
    }
    if (change == Change::EditDue || all)
        QVERIFY(core.EditTask(byText(core, u"call the bank"_s), input(u"call the bank"_s, QDate(2026, 11, 2))));
    if (change == Change::Tick || all)
        QVERIFY(core.SetDone(byText(core, u"pay the rent"_s), true));
    if (change == Change::Remove || all) {
        QVERIFY(core.DeleteTask(byText(core, u"water the plants"_s)));
        expected.remove(u"water the plants"_s);
    }
    if (change == Change::Add || all)
        core.AddTask(input(u"a new one"_s, QDate(2026, 12, 5)));
}

// What first needs the identities a load left unbound.
enum class FirstNeed { Binding, Uid, TaskByUid, Save };
}
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(FirstNeed)

class TestOrganizerUids : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path() + u"/"_s; }
    QString dat() const { return folder() + TaskFile::FileName; }
    QString uids() const { return folder() + UidFile::FileName; }

    // The core object as the program's start makes it, on the test's folder.
    std::unique_ptr<Organizer> start(const QString &in = {}) const
    {
        auto core = std::make_unique<Organizer>(in.isEmpty() ? folder() : in);
        core->LoadTasks();
        core->SortRows();
        return core;
    }
    // Five tasks, saved; some dated, so that a new due date moves a row.
    std::unique_ptr<Organizer> startWithFive(const QString &in = {}) const
    {
        auto core = start(in);
        core->AddTask(input(u"call the bank"_s, QDate(2026, 12, 20)));
        core->AddTask(input(u"buy bread"_s));
        core->AddTask(input(u"pay the rent"_s, QDate(2026, 12, 1)));
        core->AddTask(input(u"Zavolať do banky, číslo účtu"_s, QDate(2026, 12, 24)));
        core->AddTask(input(u"water the plants"_s));
        core->SaveTasks();
        return core;
    }
    UidFile::Parsed sideFile() const
    {
        return QFileInfo(uids()).isFile() ? UidFile::Parse(readFile(uids())) : UidFile::Parsed{};
    }
    QStringList damagedCopies() const
    {
        return QDir(m_dir->path()).entryList({UidFile::FileName + u".damaged*"_s}, QDir::Files);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // Whatever happens to the list, each task still in it has the same UID
    // at the next start; a new task has one no other task had.
    void uidsStayAcrossRestarts_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << Change::Nothing;
        QTest::newRow("sorted with undated tasks first") << Change::Sort;
        QTest::newRow("text edited") << Change::EditText;
        QTest::newRow("due date moves it") << Change::EditDue;
        QTest::newRow("ticked") << Change::Tick;
        QTest::newRow("one removed") << Change::Remove;
        QTest::newRow("one added") << Change::Add;
        QTest::newRow("all of these") << Change::All;
    }

    void uidsStayAcrossRestarts()
    {
        QFETCH(Change, change);
        QMap<QString, QByteArray> expected;
        {
            auto core = startWithFive();
            expected = uidsByText(*core);
            makeChange(*core, change, expected);
            if (QTest::currentTestFailed())
                return;
            core->SaveTasks();
        }
        auto again = start();
        const QMap<QString, QByteArray> all = uidsByText(*again);
        QMap<QString, QByteArray> got = all;
        if (change == Change::Add || change == Change::All) {
            const QByteArray added = got.take(u"a new one"_s);
            QVERIFY(!added.isEmpty());
            QVERIFY(!expected.values().contains(added));
        }
        QCOMPARE(got, expected);
        // And again, with no save in between.
        QCOMPARE(uidsByText(*start()), all);
    }

    // A start that leaves the side file for later (the window's, until its
    // first paint) binds the rows as they were loaded, whatever was done to
    // them meanwhile and whatever needs a UID first; the side file written
    // then names every task by its old UID.
    void aBindingLeftForLaterBindsTheRowsAsLoaded_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<FirstNeed>("need");
        QTest::newRow("nothing, bound") << Change::Nothing << FirstNeed::Binding;
        QTest::newRow("sorted the other way, bound") << Change::Sort << FirstNeed::Binding;
        QTest::newRow("sorted the other way, a UID asked for") << Change::Sort << FirstNeed::Uid;
        QTest::newRow("text edited, saved") << Change::EditText << FirstNeed::Save;
        QTest::newRow("due date moves it, a task looked up by UID") << Change::EditDue << FirstNeed::TaskByUid;
        QTest::newRow("one removed, saved") << Change::Remove << FirstNeed::Save;
        QTest::newRow("one added, a UID asked for") << Change::Add << FirstNeed::Uid;
        QTest::newRow("all of these, saved") << Change::All << FirstNeed::Save;
        QTest::newRow("all of these, bound") << Change::All << FirstNeed::Binding;
    }

    void aBindingLeftForLaterBindsTheRowsAsLoaded()
    {
        QFETCH(Change, change);
        QFETCH(FirstNeed, need);
        QMap<QString, QByteArray> expected = uidsByText(*startWithFive());
        QMap<QString, QByteArray> all;
        {
            Organizer core(folder());
            core.LoadTasks(Organizer::Binding::Later);
            core.SortRows();
            makeChange(core, change, expected);
            if (QTest::currentTestFailed())
                return;
            switch (need) {
            case FirstNeed::Binding:
                core.BindIdentities();
                break;
            case FirstNeed::Uid:
                QVERIFY(!core.TaskUid(core.Tasks().id(0)).isEmpty());
                break;
            case FirstNeed::TaskByUid:
                QCOMPARE(core.TaskByUid(expected.value(u"pay the rent"_s)), byText(core, u"pay the rent"_s));
                break;
            case FirstNeed::Save:
                core.SaveTasks();
                break;
            }
            all = uidsByText(core);
            QMap<QString, QByteArray> got = all;
            if (change == Change::Add || change == Change::All) {
                const QByteArray added = got.take(u"a new one"_s);
                QVERIFY(!added.isEmpty());
                QVERIFY(!expected.values().contains(added));
            }
            QCOMPARE(got, expected);
            core.SaveTasks();
        }
        QCOMPARE(uidsByText(*start()), all);
    }

    // A data file from before there were UIDs: each task gets one at start,
    // and it is written down without touching the data file.
    void uidsGivenAtStartAreKept()
    {
        const QByteArray bytes = TaskFile::Serialize({task(u"a"_s), task(u"b"_s, u"20.12.2026"_s)});
        writeFile(dat(), bytes);
        QMap<QString, QByteArray> first;
        {
            auto core = start();
            first = uidsByText(*core);
            QTRY_VERIFY(QFile::exists(uids()));
        }
        QCOMPARE(readFile(dat()), bytes);
        QCOMPARE(sideFile().result, UidFile::ReadResult::Read);
        QCOMPARE(uidsByText(*start()), first);
    }

    // The data file put back to an older copy: its rows still bind where
    // their content or their place tells them apart.
    void anOlderDataFileStillBinds()
    {
        QMap<QString, QByteArray> before;
        QByteArray older;
        {
            auto core = start();
            for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
                core->AddTask(input(text));
            core->SaveTasks();
            before = uidsByText(*core);
            older = readFile(dat());
            // Since then: b's text edited in place, c ticked, d added.
            QVERIFY(core->EditTask(byText(*core, u"b"_s), input(u"B"_s)));
            QVERIFY(core->SetDone(byText(*core, u"c"_s), true));
            core->AddTask(input(u"d"_s));
            core->SaveTasks();
        }
        writeFile(dat(), older);
        auto core = start();
        QCOMPARE(uidsByText(*core), before);
    }

    // Edits of a run whose side file was never written (its write failed,
    // or the side file was put back to an older copy) still bind.
    void editsOfARunWithoutItsSideFileStillBind()
    {
        QMap<QString, QByteArray> before = uidsByText(*startWithFive());
        const QByteArray olderSide = readFile(uids());
        {
            auto core = start();
            QVERIFY(core->SetDone(byText(*core, u"pay the rent"_s), true));
            QVERIFY(core->EditTask(byText(*core, u"buy bread"_s), input(u"buy rye bread"_s)));
            QVERIFY(core->EditTask(byText(*core, u"call the bank"_s), input(u"call the bank"_s, QDate(2027, 1, 9))));
            core->SaveTasks();
        }
        writeFile(uids(), olderSide);
        before.insert(u"buy rye bread"_s, before.take(u"buy bread"_s));
        QCOMPARE(uidsByText(*start()), before);
    }

    // A task deleted since the older copy was made must not take the UID of
    // one added since; no row is lost either way.
    void anOlderDataFileGivesNoUidAway()
    {
        QMap<QString, QByteArray> newer;
        QByteArray older;
        {
            auto core = start();
            for (const QString &text : {u"a"_s, u"x"_s, u"b"_s, u"c"_s})
                core->AddTask(input(text));
            core->SaveTasks();
            older = readFile(dat());
            QVERIFY(core->DeleteTask(byText(*core, u"x"_s)));
            QVERIFY(core->EditTask(byText(*core, u"b"_s), input(u"B"_s)));
            core->AddTask(input(u"y"_s));
            core->SaveTasks();
            newer = uidsByText(*core);
        }
        writeFile(dat(), older);
        const QMap<QString, QByteArray> got = uidsByText(*start());
        QCOMPARE(got.keys(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"x"_s}));
        QCOMPARE(got[u"a"_s], newer[u"a"_s]);
        QCOMPARE(got[u"c"_s], newer[u"c"_s]);
        for (const QString &text : {u"x"_s, u"b"_s})
            QVERIFY(!newer.values().contains(got[text]));
    }

    // Held by another program at start, the data file's tasks come in with
    // the first save after it is let go, and keep their UIDs; a task added
    // meanwhile gets a new one.
    void aDataFileHeldAtStartKeepsItsUids()
    {
        const QMap<QString, QByteArray> before = uidsByText(*startWithFive());
        auto other = std::make_unique<FileLock>(dat(), FileLock::OpenExisting);
        QVERIFY(other->locked());
        auto core = std::make_unique<Organizer>(folder());
        QVERIFY_THROWS_EXCEPTION(EFOpenError, core->LoadTasks());
        core->AddTask(input(u"added meanwhile"_s));
        other.reset();
        core->SaveTasks();
        QCOMPARE(core->Tasks().count(), 6);
        QMap<QString, QByteArray> got = uidsByText(*core);
        const QByteArray added = got.take(u"added meanwhile"_s);
        QCOMPARE(got, before);
        QVERIFY(!added.isEmpty() && !before.values().contains(added));
        core.reset();
        got = uidsByText(*start());
        QCOMPARE(got.take(u"added meanwhile"_s), added);
        QCOMPARE(got, before);
    }

    // A side file that is gone, cut short, damaged or not ours costs only
    // UIDs: every task is there, the data file is not touched, and a file
    // that was there is kept aside and the person told once.
    void aBadSideFileCostsOnlyUids_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("deleted") << u"delete"_s << false;
        QTest::newRow("empty") << u"empty"_s << true;
        QTest::newRow("truncated") << u"truncate"_s << true;
        QTest::newRow("a bit flipped") << u"flip"_s << true;
        QTest::newRow("another program's") << u"foreign"_s << true;
    }

    void aBadSideFileCostsOnlyUids()
    {
        QFETCH(QString, damage);
        QFETCH(bool, keptAside);
        QMap<QString, QByteArray> before;
        startWithFive();
        before = uidsByText(*start());
        const QByteArray data = readFile(dat());
        QByteArray side = readFile(uids());
        if (damage == u"delete"_s) {
            QVERIFY(QFile::remove(uids()));
        } else {
            if (damage == u"empty"_s)
                side.clear();
            else if (damage == u"truncate"_s)
                side.chop(side.size() / 3);
            else if (damage == u"flip"_s)
                side[side.size() / 2] = char(side[side.size() / 2] ^ 0x04);
            else
                side = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
            writeFile(uids(), side);
        }

        auto core = start();
        QSignalSpy told(core.get(), &Organizer::copyKept);
        const QMap<QString, QByteArray> got = uidsByText(*core);
        QCOMPARE(got.keys(), before.keys());
        for (const QByteArray &uid : got)
            QVERIFY(!before.values().contains(uid));
        // The new UIDs are written down at once, the data file left as it is.
        QTRY_COMPARE(sideFile().result, UidFile::ReadResult::Read);
        QCOMPARE(readFile(dat()), data);
        if (keptAside) {
            QCOMPARE(damagedCopies(), QStringList{UidFile::FileName + u".damaged"_s});
            QCOMPARE(readFile(uids() + u".damaged"_s), side);
            QTRY_COMPARE(told.size(), 1);
            const QString text = told.first().first().toString();
            QVERIFY2(text.contains(QFileInfo(uids()).absoluteFilePath()) && text.contains(u".damaged"_s), qPrintable(text));
        } else {
            QVERIFY(damagedCopies().isEmpty());
        }
        core->AddTask(input(u"one more"_s));
        core->SaveTasks();
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), keptAside ? 1 : 0);
        QCOMPARE(damagedCopies().size(), keptAside ? 1 : 0);
        core.reset();
        QMap<QString, QByteArray> expected = got;
        const QMap<QString, QByteArray> next = uidsByText(*start());
        expected.insert(u"one more"_s, next.value(u"one more"_s));
        QCOMPARE(next, expected);
    }

    // The side file cannot be written: the data file is saved all the same,
    // byte for byte as it is with a side file; the failure is reported apart,
    // once, and the side file written once it can be.
    void aSideFileThatCannotBeWrittenSparesTheDataFile()
    {
        QTemporaryDir other;
        startWithFive(other.path() + u"/"_s);
        const QByteArray withSideFile = readFile(other.path() + u"/"_s + TaskFile::FileName);
        QVERIFY(QFileInfo::exists(other.path() + u"/"_s + UidFile::FileName));

        QVERIFY(QDir().mkdir(uids()));   // a folder where the side file goes
        auto core = start();
        QSignalSpy failed(core.get(), &Organizer::saveFailed);
        core->AddTask(input(u"call the bank"_s, QDate(2026, 12, 20)));
        core->AddTask(input(u"buy bread"_s));
        core->AddTask(input(u"pay the rent"_s, QDate(2026, 12, 1)));
        core->AddTask(input(u"Zavolať do banky, číslo účtu"_s, QDate(2026, 12, 24)));
        core->AddTask(input(u"water the plants"_s));
        core->SaveTasks();
        QCOMPARE(readFile(dat()), withSideFile);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), u"EFCreateError"_s);
        QVERIFY2(failed.first().at(1).toString().contains(QFileInfo(uids()).absoluteFilePath()),
                 qPrintable(failed.first().at(1).toString()));
        core->SaveTasks();
        core->SaveIfChanged();
        QCOMPARE(failed.size(), 1);

        const QMap<QString, QByteArray> given = uidsByText(*core);
        QVERIFY(QDir().rmdir(uids()));
        QTRY_COMPARE(sideFile().result, UidFile::ReadResult::Read);
        QCOMPARE(failed.size(), 1);
        core.reset();
        QCOMPARE(uidsByText(*start()), given);
    }

    // An identity set by an import, with no change to the row, is kept;
    // and what a later version keeps in the side file survives our saves.
    void identitiesAndALaterVersionsRecordsAreKept()
    {
        const QByteArray todo = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:from-elsewhere\r\nCATEGORIES:Práca\r\n"
                                "END:VTODO\r\nEND:VCALENDAR\r\n";
        {
            auto core = startWithFive();
            core->SetIdentity(byText(*core, u"buy bread"_s), "from-elsewhere", todo);
            const auto written = [this] {
                const QList<UidFile::Entry> entries = sideFile().contents.entries;
                return std::any_of(entries.cbegin(), entries.cend(),
                                   [](const UidFile::Entry &e) { return e.uid == "from-elsewhere"; });
            };
            QTRY_VERIFY(written());
        }
        UidFile::Contents later = sideFile().contents;
        const QByteArray token = QByteArray("\x07\x00\x05\x00\x00\x00token", 11);
        later.otherRecords = token;
        for (UidFile::Entry &e : later.entries)
            e.otherFields = QByteArray("\x09\x00\x08\x00\x00\x00" "etag", 10) + e.uid.left(4);
        writeFile(uids(), UidFile::Serialize(later));
        QCOMPARE(sideFile().result, UidFile::ReadResult::Read);

        auto core = start();
        const TaskId bread = core->TaskByUid("from-elsewhere");
        QVERIFY(bread != NoTask);
        QCOMPARE(core->Tasks().row(core->Tasks().indexOf(bread)).Caption, "buy bread");
        QCOMPARE(core->KeptTodo(bread), todo);
        core->SetDone(bread, true);
        core->SaveTasks();
        const UidFile::Contents kept = sideFile().contents;
        QCOMPARE(kept.otherRecords, token);
        for (const UidFile::Entry &e : kept.entries)
            QCOMPARE(e.otherFields, QByteArray("\x09\x00\x08\x00\x00\x00" "etag", 10) + e.uid.left(4));
    }

    // The command line's change on the files, with no copy running, keeps
    // the UIDs as the window does.
    void theCommandLineKeepsUids()
    {
        QMap<QString, QByteArray> before = uidsByText(*startWithFive());
        CommandRequest add{CommandRequest::Command::Add, u"from the terminal"_s};
        QCOMPARE(CommandApply::ApplyToFiles(folder(), add, QDateTime(QDate(2026, 12, 17), QTime(12, 0))).exitCode, ExitCode::Done);
        CommandRequest done{CommandRequest::Command::Done};
        done.number = 1;
        QCOMPARE(CommandApply::ApplyToFiles(folder(), done, QDateTime(QDate(2026, 12, 17), QTime(12, 0))).exitCode, ExitCode::Done);
        QMap<QString, QByteArray> got = uidsByText(*start());
        const QByteArray added = got.take(u"from the terminal"_s);
        QVERIFY(!added.isEmpty() && !before.values().contains(added));
        QCOMPARE(got, before);
    }

    // With no window to show it, a side file that cannot be written is
    // logged; the command's change is saved and the command succeeds.
    void theCommandLineLogsASideFileItCannotWrite()
    {
        startWithFive();
        QVERIFY(QFile::remove(uids()));
        QVERIFY(QDir().mkdir(uids()));
        CommandRequest add{CommandRequest::Command::Add, u"from the terminal"_s};
        QCOMPARE(CommandApply::ApplyToFiles(folder(), add, QDateTime(QDate(2026, 12, 17), QTime(12, 0))).exitCode,
                 ExitCode::Done);
        QCOMPARE(TaskFile::Parse(readFile(dat())).rows.size(), 6);
        const QString log = QString::fromUtf8(readFile(folder() + u"error.log"_s));
        QVERIFY2(log.contains(u"EFCreateError"_s) && log.contains(QFileInfo(uids()).absoluteFilePath()), qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TestOrganizerUids)
#include "tst_organizeruids.moc"
