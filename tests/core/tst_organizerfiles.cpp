// The core object and its files, with no window: the language in force and
// its texts, what the exit and the end of a session write, the data file
// read at start-up and the copies a save keeps aside, every change on the
// disk as it is made, a failed save tried again, and the dates that do not
// read told once a run.
#include "core/Organizer.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"
#include "support/ErrorLog.h"
#include "support/ProgramFolder.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace QTest {
template <>
char *toString(const SettingsRecord &r)
{
    return qstrdup(u"{%1, top %2, tray %3, trayStart %4, autoRun %5, magnet %6, sortEnd %7, sound %8, %9}"_s
                       .arg(r.Language)
                       .arg(r.StayOnTop)
                       .arg(r.TrayIcon)
                       .arg(r.TrayIconStart)
                       .arg(r.AutoRun)
                       .arg(r.ScreenMagnet)
                       .arg(r.NoTerminSortEnd)
                       .arg(r.AlarmSound)
                       .arg(r.AlarmSoundFile)
                       .toUtf8()
                       .constData());
}
}

namespace {
// The message texts, each with the key that sets it.
struct MessageKey {
    TextId id;
    QString MessageTexts::*text;
};
const QList<MessageKey> &messageKeys()
{
    using T = TextId;
    using M = MessageTexts;
    static const QList<MessageKey> keys{
        {T::NewTitle, &M::NewTitleText},
        {T::EditTitle, &M::EditTitleText},
        {T::Error, &M::ErrorText},
        {T::NonSelectTask, &M::NonSelectTaskText},
        {T::ExitApp, &M::ExitAppText},
        {T::DataFileMerged, &M::DataFileMergedText},
        {T::DataFileKept, &M::DataFileKeptText},
        {T::UnreadableDates, &M::UnreadableDatesText},
        {T::TaskGone, &M::TaskGoneText},
        {T::TaskGoneAdded, &M::TaskGoneAddedText},
        {T::UidFileKept, &M::UidFileKeptText},
    };
    return keys;
}

QByteArray languageLine(TextId id, const QString &text)
{
    const TextEntry &e = Texts::Entry(id);
    return '[' + e.section.toUtf8() + "]\n" + e.key.toUtf8() + '=' + text.toUtf8() + '\n';
}

// Every key's text as a lookup gives it.
QStringList allTexts(const TextLookup &text)
{
    QStringList texts;
    for (int i = 0; i < int(TextId::Count); ++i)
        texts << text(TextId(i));
    return texts;
}

QStringList builtinTexts() { return allTexts(Texts::Builtin); }
}

class TestOrganizerFiles : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    std::optional<TestSupport::ProgramFolderForTest> m_programFolder;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Organizer> m_core;

    QString folder() const { return m_dir->path(); }
    QString ini() const { return ProgramFolder() + SettingsFile::FileName; }
    QString dat() const { return ProgramFolder() + TaskFile::FileName; }
    QString log() const { return ProgramFolder() + ErrorLog::FileName; }

    // The core object on the program folder, as the program makes it.
    Organizer &core()
    {
        if (!m_core)
            m_core = std::make_unique<Organizer>(ProgramFolder());
        return *m_core;
    }

    QList<TaskRow> fileRows() const { return TaskFile::Parse(readFile(dat())).rows; }
    // Caption, done mark and bell of each row in the data file.
    QStringList fileSummary() const
    {
        QStringList rows;
        for (const TaskRow &r : fileRows())
            rows << u"%1 %2 %3"_s.arg(TextCodec::decode(r.Caption)).arg(int(r.Checked)).arg(r.ImageIndex);
        return rows;
    }
    QStringList keptCopies() const
    {
        return QDir(folder()).entryList({u"Tidemarkpost.dat.*"_s}, QDir::Files);
    }
    // The messages of the error log's lines of one kind.
    QStringList logged(const QString &kind) const
    {
        QStringList messages;
        if (!QFile::exists(log()))
            return messages;
        const QString marker = u" : "_s + kind + u" - "_s;
        for (const QString &line : QString::fromUtf8(readFile(log())).split(u"\r\n"_s, Qt::SkipEmptyParts))
            if (line.contains(marker))
                messages << line.section(marker, 1);
        return messages;
    }

    // The folder writable by anyone, for a step run as an unprivileged user.
    void openFolder()
    {
        openUp(folder());
        ::chmod(QFile::encodeName(folder()).constData(), 0777);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_programFolder.emplace(m_dir->path());
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        m_clock.set(QDateTime(QDate(2024, 5, 17), QTime(10, 0)));
    }

    void cleanup()
    {
        m_core.reset();
        m_clock.reset();
        if (m_dir)
            ::chmod(QFile::encodeName(folder()).constData(), 0700);
        m_dir.reset();
        m_programFolder.reset();
    }

    // --- The language in force -----------------------------------------

    // A language file's key reaches its own text and no other, in what
    // every window is sent and in the message texts; a language without
    // its file gives every built-in text again.
    void aKeyReachesItsTextAlone_data()
    {
        QTest::addColumn<int>("id");
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            QTest::addRow("%s/%s", qPrintable(e.section.toString()), qPrintable(e.key.toString())) << i;
        }
    }

    void aKeyReachesItsTextAlone()
    {
        QFETCH(int, id);
        const QString marked = u"«"_s + Texts::Entry(TextId(id)).key.toString() + u" ř»"_s;
        writeFile(ProgramFolder() + u"Marked.lng"_s, languageLine(TextId(id), marked));
        QList<QStringList> sent;
        QObject receiver;
        connect(&core(), &Organizer::textsChanged, &receiver, [&](const TextLookup &text) { sent << allTexts(text); });

        core().ChooseLanguage(u"Marked"_s);
        QCOMPARE(core().Settings().Language, u"Marked"_s);
        QStringList expected = builtinTexts();
        expected[id] = marked;
        QCOMPARE(sent, QList<QStringList>{expected});
        QCOMPARE(allTexts(core().Texts()), expected);
        for (const MessageKey &m : messageKeys())
            QCOMPARE(core().Messages().*m.text, int(m.id) == id ? marked : Texts::Builtin(m.id));

        core().ChooseLanguage(u"Nowhere"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last(), builtinTexts());
        for (const MessageKey &m : messageKeys())
            QCOMPARE(core().Messages().*m.text, Texts::Builtin(m.id));
    }

    // The file is read afresh at each application: an edit shows at once,
    // and a key it no longer has goes back to its built-in text.
    void anEditedFileShowsAtOnce()
    {
        writeFile(ProgramFolder() + u"Edited.lng"_s,
                  languageLine(TextId::ButtonCancel, u"Cancel"_s) + languageLine(TextId::ExitApp, u"Quit"_s));
        core().ChooseLanguage(u"Edited"_s);
        QCOMPARE(core().Texts()(TextId::ButtonCancel), u"Cancel"_s);
        QCOMPARE(core().Messages().ExitAppText, u"Quit"_s);

        writeFile(ProgramFolder() + u"Edited.lng"_s, languageLine(TextId::ButtonOk, u"OK"_s));
        QSignalSpy sent(&core(), &Organizer::textsChanged);
        core().ApplyLanguage();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(core().Texts()(TextId::ButtonCancel), Texts::Builtin(TextId::ButtonCancel));
        QCOMPARE(core().Texts()(TextId::ButtonOk), u"OK"_s);
        QCOMPARE(core().Messages().ExitAppText, Texts::Builtin(TextId::ExitApp));
    }

    // --- What the exit writes ------------------------------------------

    void exitWritesTheWindowAndTheSettingsInForce_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("alarmSound");
        QTest::addColumn<QString>("alarmSoundFile");
        QTest::newRow("as read at start-up") << 0 << true << u"alarm.wav"_s;
        QTest::newRow("alarm sound changed") << 1 << false << u"/zvuky/budík.wav"_s;
        // While the settings dialog is open, the settings as it was opened.
        QTest::newRow("alarm sound changed in an open edit") << 2 << true << u"alarm.wav"_s;
        QTest::newRow("alarm sound changed, the edit ended") << 3 << false << u"/zvuky/budík.wav"_s;
    }

    void exitWritesTheWindowAndTheSettingsInForce()
    {
        QFETCH(int, change);
        QFETCH(bool, alarmSound);
        QFETCH(QString, alarmSoundFile);
        writeFile(ini(), "; mine\n[Window]\nLeft=1\nTop=2\nHeight=3\n[Settings]\nTrayIconStart=1\nFoo=bar\n");
        core().ReadSettings(IniFile(ini()));
        if (change >= 2)
            core().BeginSettingsEdit();
        if (change >= 1) {
            core().SetAlarmSound(false);
            core().SetAlarmSoundFile(u"/zvuky/budík.wav"_s);
        }
        if (change == 3)
            core().EndSettingsEdit();

        core().WriteWindowAndSettings({30, 40, 300, 500});
        const IniFile back(ini());
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, -1), 30);
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, -1), 40);
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, -1), 300);
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyWidth, -1), 500);
        QCOMPARE(back.ReadString(SettingsFile::SectionSettings, u"Foo"_s, {}), u"bar"_s);
        SettingsRecord expected;
        expected.TrayIconStart = true;
        expected.AlarmSound = alarmSound;
        expected.AlarmSoundFile = alarmSoundFile;
        // The language as the settings dialog lists it: the built-in one,
        // even in a folder without language files.
        QCOMPARE(SettingsFile::ReadSettingsSection(back), expected);
        QVERIFY(readFile(ini()).startsWith("; mine\n"));
        QVERIFY(!QFile::exists(dat()));   // the tasks are another step
    }

    // The session ends with nobody to answer a box: both files are written
    // as at a confirmed exit, a failure of either goes to the error log
    // alone, and the other file is written all the same.
    void sessionEndWritesBothFilesWhateverFails_data()
    {
        QTest::addColumn<bool>("place");
        QTest::addColumn<QString>("failure");   // "settings", "tasks" or none
        QTest::newRow("both written") << true << QString();
        QTest::newRow("no place: the settings file untouched") << false << QString();
        QTest::newRow("settings file read-only") << true << u"settings"_s;
        QTest::newRow("data file held by another copy") << true << u"tasks"_s;
    }

    void sessionEndWritesBothFilesWhateverFails()
    {
        QFETCH(bool, place);
        QFETCH(QString, failure);
        const QByteArray settings = "[Window]\nLeft=1\n[Settings]\nTrayIcon=0\n";
        writeFile(ini(), settings);
        const TaskRow before = task(u"before"_s);
        writeFile(dat(), TaskFile::Serialize({before}));
        core().ReadSettings(IniFile(ini()));
        QCOMPARE(core().LoadTasks(), TaskFile::LoadResult::Loaded);
        const TaskRow added = task(u"added at the end"_s);
        core().Tasks().appendRow(added);   // not saved yet: no event loop ran
        QSignalSpy failed(&core(), &Organizer::saveFailed);

        std::unique_ptr<FileLock> other;
        if (failure == u"tasks"_s)
            other = std::make_unique<FileLock>(dat(), FileLock::OpenExisting);
        const std::optional<Organizer::WindowPlace> at = place ? std::optional(Organizer::WindowPlace{30, 40, 300}) : std::nullopt;
        if (failure == u"settings"_s) {
            openFolder();
            ::chmod(QFile::encodeName(dat()).constData(), 0666);
            ::chmod(QFile::encodeName(ini()).constData(), 0444);
            asUnprivileged([&] { core().WriteAtSessionEnd(at); });
            ::chmod(QFile::encodeName(ini()).constData(), 0644);
        } else {
            core().WriteAtSessionEnd(at);
        }
        other.reset();

        QCOMPARE(failed.size(), 0);
        if (failure == u"tasks"_s) {
            QCOMPARE(fileRows(), QList<TaskRow>{before});
            QCOMPARE(logged(u"EFCreateError"_s).size(), 1);
        } else {
            QCOMPARE(fileRows(), (QList<TaskRow>{before, added}));
        }
        if (failure == u"settings"_s || !place) {
            QCOMPARE(readFile(ini()), settings);
            if (place)
                QCOMPARE(logged(u"EIniFileException"_s), QStringList{u"Unable to write to "_s + ini()});
        } else {
            const IniFile back(ini());
            QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, -1), 30);
            QCOMPARE(back.ReadInteger(SettingsFile::SectionSettings, SettingsFile::KeyTrayIcon, -1), 0);
        }
        if (failure.isEmpty())
            QVERIFY(!QFile::exists(log()));
    }

    // --- The data file at start-up and the copies a save keeps ---------

    void loadAtStart_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: none
        QTest::addColumn<TaskFile::LoadResult>("result");
        QTest::addColumn<int>("rows");
        const QByteArray two = TaskFile::Serialize({task(u"one"_s), task(u"two"_s)});
        QTest::newRow("no data file") << QByteArray() << TaskFile::LoadResult::NoFile << 0;
        QTest::newRow("a data file") << two << TaskFile::LoadResult::Loaded << 2;
        QTest::newRow("not a data file") << QByteArray("Someone else's notes, not a task list")
                                         << TaskFile::LoadResult::NotADataFile << 0;
        QTest::newRow("ends inside a row") << two.left(two.size() - 3) << TaskFile::LoadResult::Damaged << 1;
    }

    void loadAtStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(TaskFile::LoadResult, result);
        QFETCH(int, rows);
        if (!file.isEmpty())
            writeFile(dat(), file);
        QCOMPARE(core().LoadTasks(), result);
        QCOMPARE(core().Tasks().count(), rows);
        // Reading changes nothing on the disk.
        QCOMPARE(QFile::exists(dat()), !file.isEmpty());
        if (!file.isEmpty())
            QCOMPARE(readFile(dat()), file);
        QVERIFY(keptCopies().isEmpty());
    }

    // A file that could not be read at start-up is never replaced unread:
    // held at start and free later, the save keeps a copy of it and writes
    // the union; still unreadable, the save fails and the file stays.
    void unreadDataFileIsNeverLost_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held by another copy at start") << true;
        QTest::newRow("writable but not readable") << false;
    }

    void unreadDataFileIsNeverLost()
    {
        QFETCH(bool, held);
        const TaskRow precious = task(u"precious"_s);
        const QByteArray original = TaskFile::Serialize({precious});
        writeFile(dat(), original);
        openFolder();
        if (held) {
            FileLock other(dat(), FileLock::OpenExisting);
            QVERIFY_THROWS_EXCEPTION(Exception, core().LoadTasks());
        } else {
            ::chmod(QFile::encodeName(dat()).constData(), 0222);
            asUnprivileged([&] { QVERIFY_THROWS_EXCEPTION(Exception, core().LoadTasks()); });
        }
        QCOMPARE(core().Tasks().count(), 0);

        if (held) {
            core().SaveTasks();
            QCOMPARE(keptCopies().size(), 1);
            QCOMPARE(readFile(folder() + u'/' + keptCopies().at(0)), original);
            QCOMPARE(fileRows(), QList<TaskRow>{precious});
            QCOMPARE(logged(u"DataFileKept"_s).size(), 1);
        } else {
            asUnprivileged([&] { QVERIFY_THROWS_EXCEPTION(Exception, core().SaveTasks()); });
            ::chmod(QFile::encodeName(dat()).constData(), 0644);
            QCOMPARE(keptCopies(), QStringList());
            QCOMPARE(readFile(dat()), original);
        }
    }

    // A save that kept a copy of the data file says where, once, after the
    // save: merged tasks are sorted in, a file that gave no tasks is named.
    void keptCopyIsTold_data()
    {
        QTest::addColumn<QByteArray>("atStart");
        QTest::addColumn<QByteArray>("whileRunning");   // empty: left as it was
        QTest::addColumn<TextId>("told");
        QTest::addColumn<QByteArrayList>("rows");
        const TaskRow late = task(u"late"_s, DateTexts::DateToStr(QDate(2031, 5, 1)));
        const TaskRow early = task(u"early"_s, DateTexts::DateToStr(QDate(2030, 5, 1)));
        const QByteArray one = TaskFile::Serialize({late});
        QTest::newRow("replaced by a version with another task")
            << one << TaskFile::Serialize({early}) << TextId::DataFileMerged << QByteArrayList{"early", "late"};
        QTest::newRow("replaced by no data file") << one << QByteArray("notes") << TextId::DataFileKept << QByteArrayList{"late"};
        QTest::newRow("more rows than counted at start")
            << TaskFile::Serialize({late, late}).remove(16, 1).insert(16, '\x01') << QByteArray() << TextId::DataFileKept
            << QByteArrayList{"late"};
        QTest::newRow("not a data file at start")
            << QByteArray("Someone else's notes, not a task list") << QByteArray() << TextId::DataFileKept << QByteArrayList{};
    }

    void keptCopyIsTold()
    {
        QFETCH(QByteArray, atStart);
        QFETCH(QByteArray, whileRunning);
        QFETCH(TextId, told);
        QFETCH(QByteArrayList, rows);
        writeFile(dat(), atStart);
        core().LoadTasks();
        core().SortRows();
        if (!whileRunning.isEmpty()) {
            // Put in place whole, as another program replaces a file.
            writeFile(dat() + u".tmp"_s, whileRunning);
            QCOMPARE(::rename(QFile::encodeName(dat() + u".tmp"_s).constData(), QFile::encodeName(dat()).constData()), 0);
        }
        QSignalSpy kept(&core(), &Organizer::copyKept);
        core().SaveIfChanged();
        QTRY_COMPARE(kept.size(), 1);
        QCOMPARE(keptCopies().size(), 1);
        const QString copy = folder() + u'/' + keptCopies().at(0);
        QCOMPARE(kept.at(0).at(0).toString(), Texts::Builtin(told)
                                                  .replace(u"%1"_s, QFileInfo(dat()).absoluteFilePath())
                                                  .replace(u"%2"_s, copy));
        QByteArrayList shown;
        for (const TaskRow &r : core().Tasks().rows())
            shown << r.Caption;
        QCOMPARE(shown, rows);
        QCOMPARE(readFile(copy), whileRunning.isEmpty() ? atStart : whileRunning);
        QCOMPARE(logged(u"DataFileKept"_s).size(), 1);
        // Told once: the next save keeps nothing more.
        QCoreApplication::processEvents();
        core().SaveIfChanged();
        QCoreApplication::processEvents();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(keptCopies().size(), 1);
    }

    // --- Every change on the disk as it is made ------------------------

    void aChangeIsOnTheDiskAfterOneTurnOfTheLoop_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");   // caption, done, bell of each row in the file
        QTest::newRow("add") << u"add"_s << QStringList{"first 0 0", "second 0 -1", "added 0 -1"};
        QTest::newRow("edit") << u"edit"_s << QStringList{"first 0 0", "edited 0 -1"};
        QTest::newRow("delete") << u"delete"_s << QStringList{"second 0 -1"};
        QTest::newRow("tick") << u"tick"_s << QStringList{"first 1 1", "second 0 -1"};
        QTest::newRow("text typed in the list") << u"text"_s << QStringList{"typed 0 0", "second 0 -1"};
        QTest::newRow("alarm confirmed") << u"confirm"_s << QStringList{"first 0 -1", "second 0 -1"};
    }

    void aChangeIsOnTheDiskAfterOneTurnOfTheLoop()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        Organizer &c = core();
        QCOMPARE(c.LoadTasks(), TaskFile::LoadResult::NoFile);
        c.Tasks().replaceAll({task(u"first"_s, {}, u"18.05.2024"_s, u"08:00:00"_s), task(u"second"_s)});
        c.RebuildAlarms();
        QCoreApplication::processEvents();
        const QStringList before{"first 0 0", "second 0 -1"};
        QCOMPARE(fileSummary(), before);

        TaskModel &model = c.Tasks();
        const TaskId first = model.id(0), second = model.id(1);
        if (change == u"add"_s)
            c.AddTask({u"added"_s, {}, {}, {}});
        else if (change == u"edit"_s)
            QVERIFY(c.EditTask(second, {u"edited"_s, {}, {}, {}}));
        else if (change == u"delete"_s)
            QVERIFY(c.DeleteTask(first));
        else if (change == u"tick"_s)
            QVERIFY(c.SetDone(first, true));
        else if (change == u"text"_s)
            QVERIFY(model.setData(model.index(0, TaskModel::ColTask), u"typed"_s, Qt::EditRole));
        else if (change == u"confirm"_s)
            QVERIFY(c.ConfirmAlarm(first));
        // One write for the whole operation, once it is over.
        QCOMPARE(fileSummary(), before);
        QCoreApplication::processEvents();
        QCOMPARE(fileSummary(), expected);
    }

    // A save that fails is reported once, however many changes fail after
    // it, and written a second later, once the cause is gone, without
    // waiting for another change.
    void aFailedSaveIsReportedOnceAndTriedAgain()
    {
        Organizer &c = core();
        c.LoadTasks();
        c.Tasks().replaceAll({task(u"a"_s), task(u"b"_s)});
        QCoreApplication::processEvents();
        QCOMPARE(fileRows().size(), 2);
        QSignalSpy failed(&c, &Organizer::saveFailed);

        auto other = std::make_unique<FileLock>(dat(), FileLock::OpenExisting);
        QVERIFY(c.SetDone(c.Tasks().id(0), true));
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"EFCreateError"_s);
        QVERIFY(c.SetDone(c.Tasks().id(1), true));
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);

        other.reset();
        QTRY_VERIFY_WITH_TIMEOUT(fileRows().value(1).Checked, 5000);
        QVERIFY(fileRows().value(0).Checked);
        QCOMPARE(failed.size(), 1);
    }

    // --- Dates that do not read ----------------------------------------

    // Each open task's dates that do not read are logged once a run; the
    // person is told the count once, however often the schedule is made.
    void unreadableDatesAreLoggedAndToldOnce()
    {
        Organizer &c = core();
        c.Tasks().replaceAll({task(u"bad due"_s, u"31.02.2024"_s), task(u"fine"_s, u"18.05.2024"_s),
                              task(u"bad alarm"_s, {}, u"32.05.2024"_s, u"08:00:00"_s),
                              task(u"done, bad due"_s, u"31.02.2024"_s, {}, {}, true)});
        QSignalSpy told(&c, &Organizer::datesUnreadable);
        c.RebuildAlarms();
        QCOMPARE(told.size(), 0);   // after the present event: the windows are up by then
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), Texts::Builtin(TextId::UnreadableDates).arg(2));
        QStringList expected{u"Dates that do not read in the task \"bad due\": due date '31.02.2024'"_s,
                             u"Dates that do not read in the task \"bad alarm\": alarm '32.05.2024 08:00:00'"_s};
        QCOMPARE(logged(u"EConvertError"_s), expected);

        // Made again with nothing changed: nothing more.
        c.RebuildAlarms();
        // A later row gets its line, and no second word to the person.
        c.Tasks().appendRow(task(u"later"_s, u"30.02.2024"_s));
        c.RebuildAlarms();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        expected << u"Dates that do not read in the task \"later\": due date '30.02.2024'"_s;
        QCOMPARE(logged(u"EConvertError"_s), expected);
        QCOMPARE(told.size(), 1);
    }

    // An add or a delete looks at no other row when nothing changed since
    // the rows were last looked at; a row changed meanwhile is looked at.
    void anAddOrADeleteLooksAtRowsChangedSinceTheLastLook_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("add") << u"add"_s;
        QTest::newRow("delete") << u"delete"_s;
    }

    void anAddOrADeleteLooksAtRowsChangedSinceTheLastLook()
    {
        QFETCH(QString, operation);
        Organizer &c = core();
        c.Tasks().replaceAll({task(u"bad due"_s, u"31.02.2024"_s), task(u"fine"_s, u"18.05.2024"_s),
                              task(u"fine too"_s, u"18.05.2024"_s)});
        c.RebuildAlarms();
        const QStringList first{u"Dates that do not read in the task \"bad due\": due date '31.02.2024'"_s};
        QCOMPARE(logged(u"EConvertError"_s), first);

        const auto operate = [&] {
            if (operation == u"add"_s)
                c.AddTask({u"added"_s, QDate(2024, 5, 19), {}, {}});
            else
                QVERIFY(c.DeleteTask(c.Tasks().id(1)));   // a fine one
        };
        operate();
        QCOMPARE(logged(u"EConvertError"_s), first);
        // A row given to the list without a schedule made after it.
        c.Tasks().appendRow(task(u"unseen"_s, u"30.02.2024"_s));
        operate();
        QCOMPARE(logged(u"EConvertError"_s),
                 first + QStringList{u"Dates that do not read in the task \"unseen\": due date '30.02.2024'"_s});
    }
};

QTEST_GUILESS_MAIN(TestOrganizerFiles)
#include "tst_organizerfiles.moc"
