// Commands of the command line carried out on the core object, and on the
// folder's files when no copy runs: the rows and the data file as the editor
// would leave them, the list's lines and JSON, the numbering, and each exit
// code with what it leaves untouched.
#include "core/CommandApply.h"
#include "core/CommandLine.h"
#include "core/Organizer.h"
#include "alarms/AlarmSchedule.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "support/ProgramFolder.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include <QtTest>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Command = CommandRequest::Command;
using Filter = CommandRequest::Filter;
using TestSupport::task;

// Registered so the data-driven tests can carry these types in their columns and read them back
// with QFETCH.
Q_DECLARE_METATYPE(TaskRow)
Q_DECLARE_METATYPE(CommandRequest)

namespace {
// The fixed "now" passed to every command, so that on 17 December "today" is due today, "overdue"
// (16.12) is past and "later" (20.12) is ahead.
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0));

// Fills the Add request in its field order: command, text, due, alarm date and alarm time. An
// empty optional or a null time means that value was not given.
CommandRequest add(const QString &text, std::optional<QDate> due = {}, std::optional<QDate> alarmDate = {},
                   QTime alarmTime = {})
{
    return CommandRequest{Command::Add, text, due, alarmDate, alarmTime};
}
// When expect is set, the task at that number must have exactly this text. The data rows show that
// any mismatch gives NotFound and changes nothing.
CommandRequest byNumber(Command command, int number, std::optional<QString> expect = {})
{
    CommandRequest r{command};
    r.number = number;
    r.expectText = expect;
    return r;
}
// A list request; json picks the JSON array over the tab-separated lines.
CommandRequest list(Filter filter, bool json = false)
{
    CommandRequest r{Command::List};
    r.filter = filter;
    r.json = json;
    return r;
}

// Gives the plain text of each row in model order, so one comparison checks both which tasks are
// left and their order.
QStringList texts(const TaskModel &tasks)
{
    QStringList out;
    for (int i = 0; i < tasks.count(); ++i)
        out << RowTexts::Text(tasks.row(i));
    return out;
}

// Six tasks, in the order the list sorts them (tasks without a readable due
// date first).
QList<TaskRow> sixTasks()
{
    // The arguments to task are text, due, alarm date, alarm time and done. "bad date" has a due
    // text no date reads, so it sorts with the undated row.
    return {task(u"undated"_s),
            task(u"bad date"_s, u"32.13.2026"_s),
            task(u"done late"_s, u"01.12.2026"_s, {}, {}, true),
            task(u"overdue"_s, u"16.12.2026"_s),
            task(u"today"_s, u"17.12.2026"_s, u"17.12.2026"_s, u"18:00:00"_s),
            task(u"later\r\nline\\two\ttab"_s, u"20.12.2026"_s)};
}

// Columns are number, done mark, due, alarm and text. A readable due is printed as an ISO date,
// while an unreadable one keeps its stored text. An alarm drops zero seconds. In the text, CR LF
// becomes one \n escape, a backslash is doubled and a tab becomes \t.
const QString SixLines = u"1\t[ ]\t-\t-\tundated\n"
                         u"2\t[ ]\t32.13.2026\t-\tbad date\n"
                         u"3\t[x]\t2026-12-01\t-\tdone late\n"
                         u"4\t[ ]\t2026-12-16\t-\toverdue\n"
                         u"5\t[ ]\t2026-12-17\t2026-12-17 18:00\ttoday\n"
                         u"6\t[ ]\t2026-12-20\t-\tlater\\nline\\\\two\\ttab\n"_s;

// Returns 0 when stat fails, so a missing file reads as inode 0. An unchanged inode shows the data
// file was not replaced by a new one.
ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
}

// Each test gets a fresh temporary folder and Organizer. Tests of the no-copy path reset m_core
// first, so only ApplyToFiles works on the folder.
class TestCommandApply : public QObject {
    Q_OBJECT

    std::optional<TestSupport::ProgramFolderForTest> m_programFolder;

    // Held for the whole test case: set in initTestCase and dropped in cleanupTestCase.
    std::unique_ptr<TestSupport::ZoneForTest> m_zone;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Organizer> m_core;

    // Both Organizer and ApplyToFiles are given the folder with a trailing slash, and file names
    // are appended to it.
    QString folder() const { return m_dir->path() + u'/'; }
    QString dataFile() const { return folder() + TaskFile::FileName; }

    // Uses BuiltinTexts, so the error texts compared below are the built-in ones and no language
    // file is read.
    CommandReply apply(const CommandRequest &request) { return CommandApply::Apply(*m_core, request, Noon, BuiltinTexts); }

    // The rows as the program's start leaves them: loaded, then sorted.
    void useRows(const QList<TaskRow> &rows)
    {
        // The rows go through the real file format and loader rather than straight into the model.
        TestSupport::writeFile(dataFile(), TaskFile::Serialize(rows));
        m_core = std::make_unique<Organizer>(folder());
        // If loading fails, QCOMPARE returns from useRows at once, and the test stops on that
        // failure.
        QCOMPARE(m_core->LoadTasks(), TaskFile::LoadResult::Loaded);
        m_core->SortRows();
    }

    // The rows of the data file. A loaded model's rows point into the bytes
    // it read, which go with it: the model stays until the next reading.
    QList<TaskRow> fileRows()
    {
        // Replacing m_read frees the previous model's bytes only now. The rows returned by the
        // last call stay valid until the next call.
        m_read = std::make_unique<TaskModel>();
        TaskFile::Load(*m_read, dataFile());
        return m_read->rows();
    }
    std::unique_ptr<TaskModel> m_read;

private slots:
    void initTestCase()
    {
        // A fixed zone makes the day boundaries and the March clock change fall where the expected
        // rows put them.
        m_zone = std::make_unique<TestSupport::ZoneForTest>("Europe/Bratislava");
        DateTexts::Formats f;
        // Matches the stored text fields such as "20.12.2026" and "17:00:00" in the rows built by
        // task.
        f.dateFormat = "%d.%m.%Y";
        f.timeFormat = "%H:%M:%S";
        DateTexts::setFormats(f);
    }
    void cleanupTestCase() { m_zone.reset(); }

    void init()
    {
        // A new temporary folder per test, so no data file or settings file carries over.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_programFolder.emplace(m_dir->path());
        m_core = std::make_unique<Organizer>(folder());
    }
    void cleanup()
    {
        // The core goes first, then the folder it works in, then the folder setting made for it.
        m_core.reset();
        m_dir.reset();
        m_programFolder.reset();
    }

    // The row, the schedule and the data file cannot tell the task from one
    // the editor added.
    void addStoresAsTheEditor_data()
    {
        QTest::addColumn<CommandRequest>("request");
        QTest::addColumn<TaskRow>("row");
        QTest::addColumn<QString>("line");
        // With no due date or alarm, both columns print as "-".
        QTest::newRow("text only") << add(u"call the bank"_s) << task(u"call the bank"_s)
                                   << u"1\t[ ]\t-\t-\tcall the bank\n"_s;
        QTest::newRow("due and alarm")
            << add(u"x"_s, QDate(2026, 12, 20), QDate(2026, 12, 19), QTime(17, 0))
            << task(u"x"_s, u"20.12.2026"_s, u"19.12.2026"_s, u"17:00:00"_s) << u"1\t[ ]\t2026-12-20\t2026-12-19 17:00\tx\n"_s;
        // A non-zero second is kept both in the stored time and in the printed alarm.
        QTest::newRow("alarm with seconds") << add(u"x"_s, {}, QDate(2026, 12, 19), QTime(17, 0, 30))
                                            << task(u"x"_s, {}, u"19.12.2026"_s, u"17:00:30"_s)
                                            << u"1\t[ ]\t-\t2026-12-19 17:00:30\tx\n"_s;
        // The clocks skip 02:00 to 03:00: stored as the moment they pass it.
        QTest::newRow("alarm in the spring gap") << add(u"x"_s, {}, QDate(2027, 3, 28), QTime(2, 30))
                                                 << task(u"x"_s, {}, u"28.03.2027"_s, u"03:00:00"_s)
                                                 << u"1\t[ ]\t-\t2027-03-28 03:00\tx\n"_s;
        // Stored as given; only the printed line escapes it: CR LF to \n and the backslash
        // doubled.
        QTest::newRow("lines and a backslash") << add(u"a\r\nb\\c"_s) << task(u"a\r\nb\\c"_s)
                                               << u"1\t[ ]\t-\t-\ta\\nb\\\\c\n"_s;
    }

    void addStoresAsTheEditor()
    {
        QFETCH(CommandRequest, request);
        QFETCH(TaskRow, row);
        QFETCH(QString, line);
        const CommandReply reply = apply(request);
        // The whole reply must match: Done, the task's list line, no error text, and nothing for a
        // running copy to do after it.
        QCOMPARE(reply, (CommandReply{ExitCode::Done, line, {}, CommandReply::Then::Nothing}));
        QCOMPARE(m_core->Tasks().count(), 1);
        QCOMPARE(m_core->Tasks().row(0), row);
        // The schedule gets one alarm only when an alarm date was given.
        QCOMPARE(m_core->Alarms().Alarms().size(), request.alarmDate ? 1 : 0);
        // Saved as every change is, once the loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(fileRows(), QList<TaskRow>{row}, 5000);
    }

    void addPrintsTheNumberItSortsTo()
    {
        // After sorting, the undated row is 1 and the one due 25.12 is 2.
        useRows({task(u"undated"_s), task(u"late"_s, u"25.12.2026"_s)});
        // Due 20.12 sorts after the undated row and before 25.12, so the new task takes number 2
        // and "late" moves to 3.
        const CommandReply reply = apply(add(u"soon"_s, QDate(2026, 12, 20)));
        QCOMPARE(reply.out, u"2\t[ ]\t2026-12-20\t-\tsoon\n"_s);
        QCOMPARE(texts(m_core->Tasks()), (QStringList{u"undated"_s, u"soon"_s, u"late"_s}));
    }

    void addRefusedWhatTheFileCannotHold()
    {
        // The list full: as the editor refuses it.
        m_core->Tasks().replaceAll(QList<TaskRow>(TaskFile::MaxRows, task(u"x"_s)));
        // An unchanged revision after the refusal shows the model was not touched at all.
        const quint64 revision = m_core->Tasks().revision();
        CommandReply reply = apply(add(u"one more"_s));
        QCOMPARE(reply.exitCode, ExitCode::BadValue);
        // The message must name the row limit as the digits 65535.
        QVERIFY2(reply.err.contains(u"65535"_s), qPrintable(reply.err));
        QCOMPARE(m_core->Tasks().revision(), revision);
        // A text too long, sent by a client that did not check it.
        m_core->Tasks().replaceAll({});
        // Each 'č' is two UTF-8 bytes, so MaxTextBytes/2 + 1 of them always exceed the limit. With
        // a limit of 8, for example, 5 characters give 10 bytes.
        reply = apply(add(QString(TaskFile::MaxTextBytes / 2 + 1, u'č')));
        QCOMPARE(reply.exitCode, ExitCode::BadValue);
        QVERIFY2(reply.err.contains(u"65536"_s), qPrintable(reply.err));
        QCOMPARE(m_core->Tasks().count(), 0);
    }

    void listLines()
    {
        useRows(sixTasks());
        // All six rows with nothing on the error stream, in the order useRows sorted them.
        QCOMPARE(apply(list(Filter::All)), (CommandReply{ExitCode::Done, SixLines, {}, CommandReply::Then::Nothing}));
    }

    void listJson()
    {
        useRows(sixTasks());
        const CommandReply reply = apply(list(Filter::All, true));
        QCOMPARE(reply.exitCode, ExitCode::Done);
        // In JSON the unreadable due becomes null rather than its text. The alarm is an ISO
        // date-time with seconds, and state is "none" for undated, unreadable or done rows.
        QCOMPARE(reply.out,
                 u"[\n"
                 u" {\"number\": 1, \"text\": \"undated\", \"done\": false, \"due\": null, \"alarm\": null, \"state\": \"none\"},\n"
                 u" {\"number\": 2, \"text\": \"bad date\", \"done\": false, \"due\": null, \"alarm\": null, \"state\": \"none\"},\n"
                 u" {\"number\": 3, \"text\": \"done late\", \"done\": true, \"due\": \"2026-12-01\", \"alarm\": null, \"state\": \"none\"},\n"
                 u" {\"number\": 4, \"text\": \"overdue\", \"done\": false, \"due\": \"2026-12-16\", \"alarm\": null, \"state\": \"overdue\"},\n"
                 u" {\"number\": 5, \"text\": \"today\", \"done\": false, \"due\": \"2026-12-17\", \"alarm\": \"2026-12-17T18:00:00\", \"state\": \"today\"},\n"
                 u" {\"number\": 6, \"text\": \"later\\nline\\\\two\\ttab\", \"done\": false, \"due\": \"2026-12-20\", \"alarm\": null, \"state\": \"later\"}\n"
                 u"]\n"_s);
        // What a JSON reader makes of it.
        QJsonParseError error;
        // A real JSON reader must accept the output and decode the escapes.
        const QJsonArray array = QJsonDocument::fromJson(reply.out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The stored CR LF comes back as a lone \n, the same form the expect text of a command
        // compares against.
        QCOMPARE(array.at(5)[u"text"].toString(), u"later\nline\\two\ttab"_s);
        // With Noon's date, only the row due 17.12 passes the Today filter.
        QCOMPARE(apply(list(Filter::Today, true)).out.count(u"\"number\""_s), 1);
        m_core->Tasks().replaceAll({});
        // An empty list is still a valid array, printed on one line.
        QCOMPARE(apply(list(Filter::All, true)).out, u"[]\n"_s);
    }

    void listFilters_data()
    {
        // The filter travels as an int in the data column and is cast back to Filter when applied.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("numbers");
        // Open is every row not marked done, including the undated one and the one with an
        // unreadable due.
        QTest::newRow("open") << int(Filter::Open) << QList<int>{1, 2, 4, 5, 6};
        QTest::newRow("done") << int(Filter::Done) << QList<int>{3};
        // A done task past its date is not overdue: the list greys it.
        QTest::newRow("overdue") << int(Filter::Overdue) << QList<int>{4};
        // Today means due on Noon's date, whatever the alarm.
        QTest::newRow("today") << int(Filter::Today) << QList<int>{5};
    }

    void listFilters()
    {
        QFETCH(int, filter);
        QFETCH(QList<int>, numbers);
        useRows(sixTasks());
        QString expected;
        // The text ends with a newline, so the split leaves an empty last item. Number n is item n
        // - 1.
        const QStringList all = SixLines.split(u'\n');
        for (int n : numbers)
            expected += all.at(n - 1) + u'\n';
        QCOMPARE(apply(list(Filter(filter))).out, expected);
    }

    void actOnANumber_data()
    {
        QTest::addColumn<CommandRequest>("request");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("left");     // the texts after it
        QTest::addColumn<QList<bool>>("done");     // their done marks
        const QStringList six{u"undated"_s, u"bad date"_s, u"done late"_s, u"overdue"_s, u"today"_s,
                              u"later\r\nline\\two\ttab"_s};
        // In sixTasks only "done late" (number 3) is marked done.
        const QList<bool> marks{false, false, true, false, false, false};
        QList<bool> marks4 = marks;
        marks4[3] = true;
        QList<bool> marks3 = marks;
        marks3[2] = false;
        // Marking number 4 done prints its line with the new mark and changes only that row.
        QTest::newRow("done") << byNumber(Command::Done, 4) << 0 << u"4\t[x]\t2026-12-16\t-\toverdue\n"_s << six
                              << marks4;
        // Marking an already-done task still succeeds and prints its line, with the marks
        // unchanged.
        QTest::newRow("done, already done") << byNumber(Command::Done, 3) << 0 << u"3\t[x]\t2026-12-01\t-\tdone late\n"_s
                                            << six << marks;
        QTest::newRow("undone") << byNumber(Command::Undone, 3) << 0 << u"3\t[ ]\t2026-12-01\t-\tdone late\n"_s << six
                                << marks3;
        // Deleting prints the removed task's line as it stood; the rest keep their order.
        QTest::newRow("delete") << byNumber(Command::Delete, 1) << 0 << u"1\t[ ]\t-\t-\tundated\n"_s << six.mid(1)
                                << marks.mid(1);
        // The expect text is given with a lone \n, as the JSON decodes it, and it matches the
        // stored CR LF text.
        QTest::newRow("delete the last, its text as JSON gives it")
            << byNumber(Command::Delete, 6, u"later\nline\\two\ttab"_s) << 0
            << u"6\t[ ]\t2026-12-20\t-\tlater\\nline\\\\two\\ttab\n"_s << six.first(5) << marks.first(5);
        QTest::newRow("done, the text matching") << byNumber(Command::Done, 4, u"overdue"_s) << 0
                                                 << u"4\t[x]\t2026-12-16\t-\toverdue\n"_s << six << marks4;
        // One past the six rows.
        QTest::newRow("past the last") << byNumber(Command::Done, 7) << int(ExitCode::NotFound) << QString() << six
                                       << marks;
        // The largest int still gives a plain NotFound.
        QTest::newRow("far past the last") << byNumber(Command::Delete, 2147483647) << int(ExitCode::NotFound)
                                           << QString() << six << marks;
        QTest::newRow("another text") << byNumber(Command::Delete, 6, u"later"_s) << int(ExitCode::NotFound)
                                      << QString() << six << marks;
        // The escaped form from the plain list does not match the stored text.
        QTest::newRow("the text as the plain list escapes it")
            << byNumber(Command::Delete, 6, u"later\\nline\\\\two\\ttab"_s) << int(ExitCode::NotFound) << QString()
            << six << marks;
        // The text comparison is case-sensitive.
        QTest::newRow("the text but for case") << byNumber(Command::Undone, 3, u"Done late"_s)
                                               << int(ExitCode::NotFound) << QString() << six << marks;
    }

    void actOnANumber()
    {
        QFETCH(CommandRequest, request);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, left);
        QFETCH(QList<bool>, done);
        useRows(sixTasks());
        // Taken after useRows, so only the command itself can change it.
        const quint64 revision = m_core->Tasks().revision();
        const CommandReply reply = apply(request);
        QCOMPARE(reply.exitCode, exitCode);
        QCOMPARE(reply.out, out);
        QCOMPARE(texts(m_core->Tasks()), left);
        QList<bool> marks;
        for (const TaskRow &row : m_core->Tasks().rows())
            marks << row.Checked;
        QCOMPARE(marks, done);
        // A refused command must leave the revision unchanged, and its message must name the
        // number that was asked for.
        if (exitCode != ExitCode::Done) {
            QCOMPARE(m_core->Tasks().revision(), revision);
            QVERIFY(reply.err.contains(QString::number(request.number)));
        }
    }

    void messagesSayWhatWasWrong()
    {
        useRows(sixTasks());
        // The message names the number asked for (9) and how many rows there are (6).
        QCOMPARE(apply(byNumber(Command::Done, 9)).err, u"Úloha číslo 9 v zozname nie je (úloh je 6)."_s);
        // On a text mismatch, the message shows the stored text in the escaped form of the plain
        // list.
        QCOMPARE(apply(byNumber(Command::Delete, 6, u"x"_s)).err,
                 u"Úloha číslo 6 má iný text: later\\nline\\\\two\\ttab"_s);
    }

    void showAndQuitAreForTheRunningCopy()
    {
        useRows(sixTasks());
        const quint64 revision = m_core->Tasks().revision();
        // Show and Quit give exit 0 with no output. Then tells the running copy what to do, and
        // the model stays as it was.
        QCOMPARE(apply(CommandRequest{Command::Show}), (CommandReply{0, {}, {}, CommandReply::Then::Show}));
        QCOMPARE(apply(CommandRequest{Command::Quit}), (CommandReply{0, {}, {}, CommandReply::Then::Quit}));
        QCOMPARE(m_core->Tasks().revision(), revision);
    }

    // A request no command line gives (a hostile or broken client) changes
    // nothing.
    void requestsTheCommandLineCannotGive_data()
    {
        QTest::addColumn<CommandRequest>("request");
        // Help is not carried out by the core.
        QTest::newRow("help") << CommandRequest{Command::Help};
        QTest::newRow("add, empty") << add(QString());
        // Numbers start at 1, so 0 is refused here rather than reported as not found.
        QTest::newRow("done 0") << byNumber(Command::Done, 0);
        CommandRequest listWithNumber{Command::List};
        listWithNumber.number = 1;
        QTest::newRow("list with a number") << listWithNumber;
        // An alarm date without a time is refused, not stored with a default time.
        QTest::newRow("alarm without a time") << add(u"x"_s, {}, QDate(2026, 12, 20));
        CommandRequest importNoFile{Command::Import};
        QTest::newRow("import without a file") << importNoFile;
        CommandRequest importRelative{Command::Import};
        importRelative.file = u"a.ics"_s;
        // Only an absolute path is accepted for import.
        QTest::newRow("import of a relative file") << importRelative;
        CommandRequest importStdin{Command::Import};
        importStdin.file = u"-"_s;
        // "-" is accepted for export to standard output, but import refuses it.
        QTest::newRow("import from standard input") << importStdin;
        CommandRequest listWithFile{Command::List};
        listWithFile.file = u"/tmp/a.ics"_s;
        // A file goes only with the commands that take one.
        QTest::newRow("list with a file") << listWithFile;
    }

    // Export to a file and to standard output, import on the files with no
    // copy running: the same rows in another folder.
    void exportAndImport()
    {
        useRows(sixTasks());
        CommandRequest toOut{Command::Export};
        toOut.file = u"-"_s;
        // With "-" the iCalendar text comes back in out: CR LF line ends and one VTODO per task.
        const CommandReply printed = apply(toOut);
        QCOMPARE(printed.exitCode, ExitCode::Done);
        QVERIFY(printed.out.startsWith(u"BEGIN:VCALENDAR\r\n"_s));
        QCOMPARE(printed.out.count(u"BEGIN:VTODO"_s), 6);

        CommandRequest toFile{Command::Export};
        toFile.file = folder() + u"úlohy.ics"_s;
        // Writing to a file compares equal to a default-constructed CommandReply.
        QCOMPARE(apply(toFile), CommandReply{});
        // The file holds exactly the text printed to standard output.
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(toFile.file)), printed.out);

        QTemporaryDir other;
        CommandRequest in{Command::Import};
        in.file = toFile.file;
        // The other folder has no data file yet; the import creates one there.
        const CommandReply imported = CommandApply::ApplyToFiles(other.path() + u'/', in, Noon);
        QCOMPARE(imported.exitCode, ExitCode::Done);
        // All six tasks are new to that folder, so none are changed or skipped.
        QCOMPARE(imported.out, u"Zo súboru %1 pridané úlohy: 6, zmenené: 0, preskočené: 0.\n"_s.arg(in.file));
        TaskModel model;
        QCOMPARE(TaskFile::Load(model, other.path() + u'/' + TaskFile::FileName), TaskFile::LoadResult::Loaded);
        // Same rows in the same order as the sorted source.
        QCOMPARE(model.rows(), m_core->Tasks().rows());

        // Not iCalendar: a bad value naming the file; a missing file: a file error.
        in.file = dataFile();
        // The data file exists but is not iCalendar, so the value is bad rather than the file.
        QCOMPARE(apply(in).exitCode, ExitCode::BadValue);
        // This message starts with the path followed by English words, even with BuiltinTexts.
        QVERIFY2(apply(in).err.startsWith(dataFile() + u" is not an iCalendar file"_s), qPrintable(apply(in).err));
        in.file = folder() + u"none.ics"_s;
        QCOMPARE(apply(in).exitCode, ExitCode::FileError);
        // The missing folder makes the export fail as a file error, not as a bad value.
        toFile.file = folder() + u"no/such/folder.ics"_s;
        QCOMPARE(apply(toFile).exitCode, ExitCode::FileError);
    }

    void requestsTheCommandLineCannotGive()
    {
        QFETCH(CommandRequest, request);
        useRows(sixTasks());
        const quint64 revision = m_core->Tasks().revision();
        const CommandReply reply = apply(request);
        // Each request is refused as a usage error with the same prefix, and the revision shows
        // nothing changed.
        QCOMPARE(reply.exitCode, ExitCode::Usage);
        QVERIFY2(reply.err.startsWith(u"Bežiaci program požiadavke nerozumel: "_s), qPrintable(reply.err));
        QCOMPARE(m_core->Tasks().revision(), revision);
    }

    // --- With no copy running: the files --------------------------------------

    void filesAddWithNoDataFile()
    {
        // With the core gone, only ApplyToFiles works on the folder.
        m_core.reset();
        const CommandReply reply = CommandApply::ApplyToFiles(folder(), add(u"x"_s, QDate(2026, 12, 20)), Noon);
        // With no data file the list starts empty, so the task is number 1. The file is created
        // holding only it.
        QCOMPARE(reply, (CommandReply{0, u"1\t[ ]\t2026-12-20\t-\tx\n"_s, {}, CommandReply::Then::Nothing}));
        QCOMPARE(fileRows(), QList<TaskRow>{task(u"x"_s, u"20.12.2026"_s)});
    }

    // Numbered in the list's order whatever order the file holds; a command
    // that changes nothing does not write.
    void filesNumberInTheListsOrder()
    {
        const QList<TaskRow> six = sixTasks();
        // The two without a readable due date keep their order, as any sort leaves them.
        const QList<TaskRow> unsorted{six[5], six[4], six[0], six[3], six[1], six[2]};
        TestSupport::writeFile(dataFile(), TaskFile::Serialize(unsorted));
        const ino_t before = inode(dataFile());
        m_core.reset();
        // List only reads: the inode check after it shows the file was not rewritten.
        CommandReply reply = CommandApply::ApplyToFiles(folder(), list(Filter::All), Noon);
        QCOMPARE(reply.out, SixLines);
        QCOMPARE(inode(dataFile()), before);
        // A refused number writes nothing either.
        QCOMPARE(CommandApply::ApplyToFiles(folder(), byNumber(Command::Done, 99), Noon).exitCode, ExitCode::NotFound);
        QCOMPARE(inode(dataFile()), before);

        // Number 4 refers to the sorted list.
        reply = CommandApply::ApplyToFiles(folder(), byNumber(Command::Delete, 4, u"overdue"_s), Noon);
        QCOMPARE(reply.exitCode, ExitCode::Done);
        QList<TaskRow> expected = sixTasks();
        expected.removeAt(3);
        // After the write the file holds the remaining rows in list order, not in the order it was
        // read.
        QCOMPARE(fileRows(), expected);
    }

    void filesTheLanguageOfTheSettings()
    {
        // The language file sits in the program folder next to the settings file.
        QVERIFY(QFile::copy(TestSupport::fixture(u"../../i18n/English.lng"_s), folder() + u"English.lng"_s));
        // No settings file yet: the built-in language.
        QCOMPARE(CommandLine::Texts(folder())->text(TextId::CmdHelpCommands), u"Príkazy:"_s);
        // The settings file names the language by the stem of the .lng file.
        TestSupport::writeFile(folder() + u"Tidemarkpost.ini"_s, "[Settings]\nLanguage=English\n");
        m_core.reset();
        // No data file means an empty list, so number 3 is not found and the count in the message
        // is 0.
        const CommandReply reply = CommandApply::ApplyToFiles(folder(), byNumber(Command::Done, 3), Noon);
        QCOMPARE(reply.exitCode, ExitCode::NotFound);
        QCOMPARE(reply.err, u"There is no task number 3 (the list has 0)."_s);
        // Texts read for the folder now come from the language file.
        QCOMPARE(CommandLine::Texts(folder())->text(TextId::CmdHelpCommands), u"Commands:"_s);
    }

    // A data file that does not read whole is left exactly as it is.
    void filesThatDoNotRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("no data file") << QByteArray("just some text\n") << u"nie je to súbor s úlohami"_s;
        // Three bytes cut from the end of a valid file.
        QTest::newRow("damaged") << TaskFile::Serialize(sixTasks()).chopped(3) << u"je poškodený"_s;
    }

    void filesThatDoNotRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        TestSupport::writeFile(dataFile(), bytes);
        m_core.reset();
        // Both a changing and a reading command are refused in the same way.
        for (const CommandRequest &request : {add(u"x"_s), list(Filter::All)}) {
            const CommandReply reply = CommandApply::ApplyToFiles(folder(), request, Noon);
            QCOMPARE(reply.exitCode, ExitCode::FileError);
            QCOMPARE(reply.out, QString());
            QVERIFY2(reply.err.startsWith(u"Súbor %1 sa nedal prečítať: "_s.arg(dataFile())), qPrintable(reply.err));
            QVERIFY2(reply.err.contains(why), qPrintable(reply.err));
        }
        // The bytes stay exactly as written, and no temporary or extra file is left in the folder.
        QCOMPARE(TestSupport::readFile(dataFile()), bytes);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{TaskFile::FileName});
    }

    void filesNotReadable()
    {
        TestSupport::writeFile(dataFile(), TaskFile::Serialize(sixTasks()));
        m_core.reset();
        // The data file is then given mode 0, so it cannot be opened for reading.
        TestSupport::openUp(m_dir->path());
        ::chmod(QFile::encodeName(dataFile()).constData(), 0);
        // Declared outside the lambda so the result is available after it returns.
        CommandReply reply;
        // The mode is put back right after the call and before any check. A failed QCOMPARE
        // returns at once, which would otherwise leave a file that fileRows and cleanup cannot
        // read.
        TestSupport::asUnprivileged([&] { reply = CommandApply::ApplyToFiles(folder(), add(u"x"_s), Noon); });
        ::chmod(QFile::encodeName(dataFile()).constData(), 0600);
        QCOMPARE(reply.exitCode, ExitCode::FileError);
        QVERIFY2(reply.err.startsWith(u"Súbor %1 sa nedal prečítať: "_s.arg(dataFile())), qPrintable(reply.err));
        // "ermission" matches the system text whether or not it starts with a capital.
        QVERIFY2(reply.err.contains(u"ermission"_s), qPrintable(reply.err));
        QCOMPARE(fileRows(), sixTasks());
    }

    void filesNotWritable()
    {
        TestSupport::writeFile(dataFile(), TaskFile::Serialize(sixTasks()));
        m_core.reset();
        // The file stays readable, but the folder is then made 0555. Reading works, and writing
        // fails because the folder takes no new entries.
        TestSupport::openUp(m_dir->path());
        ::chmod(QFile::encodeName(dataFile()).constData(), 0644);
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0555);
        CommandReply reply;
        TestSupport::asUnprivileged([&] { reply = CommandApply::ApplyToFiles(folder(), add(u"x"_s), Noon); });
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
        QCOMPARE(reply.exitCode, ExitCode::FileError);
        // Nothing is printed for a task that was not saved.
        QCOMPARE(reply.out, QString());
        QVERIFY2(reply.err.startsWith(u"Súbor %1 sa nedal zapísať: "_s.arg(dataFile())), qPrintable(reply.err));
        QVERIFY2(reply.err.contains(u"ermission"_s), qPrintable(reply.err));
        // The file still holds the original six rows.
        QCOMPARE(fileRows(), sixTasks());
    }

    // While another program holds the data file, nothing reads or replaces it.
    void filesHeldByAnotherProgram()
    {
        TestSupport::writeFile(dataFile(), TaskFile::Serialize(sixTasks()));
        m_core.reset();
        QFile held(dataFile());
        QVERIFY(held.open(QIODevice::ReadOnly));
        // The exclusive lock must be taken without waiting, or the test would not set up the
        // conflict.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        const CommandReply reply = CommandApply::ApplyToFiles(folder(), add(u"x"_s), Noon);
        // Closing releases the lock, so fileRows can read the file afterwards.
        held.close();
        QCOMPARE(reply.exitCode, ExitCode::FileError);
        QVERIFY2(reply.err.endsWith(u"má ho otvorený iný program"_s), qPrintable(reply.err));
        QCOMPARE(fileRows(), sixTasks());
    }
};

// Runs without a GUI. The core application still gives QTRY_COMPARE an event loop to run.
QTEST_GUILESS_MAIN(TestCommandApply)
#include "tst_commandapply.moc"
