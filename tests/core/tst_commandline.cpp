// The command line read into a request: every command and option, the date
// and time forms (ISO, regional, a time alone against now, the spring gap),
// words in any encoding, and what is refused with which exit code.
#include "core/CommandLine.h"
#include "platform/DateTexts.h"
#include "tasks/TaskFile.h"
#include "testlib/TestSupport.h"
#include <QtTest>

using namespace Qt::StringLiterals;
using Command = CommandRequest::Command;
using Filter = CommandRequest::Filter;

Q_DECLARE_METATYPE(CommandRequest)

namespace {
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0));

CommandRequest req(Command command) { return CommandRequest{command}; }
CommandRequest add(const QString &text, std::optional<QDate> due = {}, std::optional<QDate> alarmDate = {},
                   QTime alarmTime = {})
{
    CommandRequest r{Command::Add, text, due, alarmDate, alarmTime};
    return r;
}
CommandRequest list(Filter filter = Filter::All, bool json = false)
{
    CommandRequest r{Command::List};
    r.filter = filter;
    r.json = json;
    return r;
}
CommandRequest byNumber(Command command, int number, std::optional<QString> expect = {})
{
    CommandRequest r{command};
    r.number = number;
    r.expectText = expect;
    return r;
}

CommandRequest setup(const QString &server, const QString &user, const QString &listName = {}, bool newList = false)
{
    CommandRequest r{Command::SyncSetup};
    r.syncServer = server;
    r.syncUser = user;
    r.syncListName = listName;
    r.syncNewList = newList;
    return r;
}

CommandLine::Result parse(const QStringList &args, const QDateTime &now = Noon)
{
    return CommandLine::Parse(QStringList{u"/usr/bin/tidemarkpost"_s} + args, now, BuiltinTexts);
}
}

class TestCommandLine : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::ZoneForTest> m_zone;

private slots:
    void initTestCase()
    {
        m_zone = std::make_unique<TestSupport::ZoneForTest>("Europe/Bratislava");
        DateTexts::Formats f;
        f.dateFormat = "%d.%m.%Y";
        f.timeFormat = "%H:%M:%S";
        DateTexts::setFormats(f);
    }
    void cleanupTestCase() { m_zone.reset(); }

    void understood_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<CommandRequest>("expected");
        const QDate d20(2026, 12, 20);
        const QTime five(17, 0);
        const QDateTime springDay(QDate(2027, 3, 28), QTime(1, 0));

        QTest::newRow("nothing") << QStringList{} << Noon << req(Command::None);
        QTest::newRow("end of options alone") << QStringList{u"--"_s} << Noon << req(Command::None);
        QTest::newRow("Qt's -platform") << QStringList{u"-platform"_s, u"offscreen"_s} << Noon << req(Command::None);
        QTest::newRow("session restart") << QStringList{u"-session"_s, u"10abc"_s} << Noon << req(Command::None);
        QTest::newRow("--help") << QStringList{u"--help"_s} << Noon << req(Command::Help);
        QTest::newRow("-h") << QStringList{u"-h"_s} << Noon << req(Command::Help);
        QTest::newRow("help wins") << QStringList{u"add"_s, u"x"_s, u"--help"_s} << Noon << req(Command::Help);
        QTest::newRow("--version") << QStringList{u"--version"_s} << Noon << req(Command::Version);
        QTest::newRow("-v") << QStringList{u"-v"_s} << Noon << req(Command::Version);

        QTest::newRow("add") << QStringList{u"add"_s, u"call the bank"_s} << Noon << add(u"call the bank"_s);
        QTest::newRow("add, words joined") << QStringList{u"add"_s, u"call"_s, u"the"_s, u"bank"_s} << Noon
                                           << add(u"call the bank"_s);
        QTest::newRow("add, trimmed, line breaks CR LF")
            << QStringList{u"add"_s, u"\t a\nb\r\nc \n"_s} << Noon << add(u"a\r\nb\r\nc"_s);
        QTest::newRow("add, a text with a dash after --") << QStringList{u"add"_s, u"--"_s, u"-x"_s} << Noon
                                                          << add(u"-x"_s);
        QTest::newRow("add, the longest text") << QStringList{u"add"_s, QString(TaskFile::MaxTextBytes, u'x')}
                                               << Noon << add(QString(TaskFile::MaxTextBytes, u'x'));
        QTest::newRow("due ISO") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"2026-12-20"_s} << Noon << add(u"x"_s, d20);
        QTest::newRow("due regional, option first")
            << QStringList{u"--due"_s, u"20.12.2026"_s, u"add"_s, u"x"_s} << Noon << add(u"x"_s, d20);
        QTest::newRow("due=") << QStringList{u"add"_s, u"x"_s, u"--due=2026-12-20"_s} << Noon << add(u"x"_s, d20);
        QTest::newRow("alarm one word") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"2026-12-20 17:00"_s} << Noon
                                        << add(u"x"_s, {}, d20, five);
        QTest::newRow("alarm two words") << QStringList{u"add"_s, u"--alarm"_s, u"2026-12-20"_s, u"17:00"_s, u"x"_s}
                                         << Noon << add(u"x"_s, {}, d20, five);
        QTest::newRow("alarm= two words") << QStringList{u"add"_s, u"x"_s, u"--alarm=2026-12-20"_s, u"17:00"_s}
                                          << Noon << add(u"x"_s, {}, d20, five);
        QTest::newRow("alarm T") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"2026-12-20T17:00:30"_s} << Noon
                                 << add(u"x"_s, {}, d20, QTime(17, 0, 30));
        QTest::newRow("alarm regional") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"20.12.2026 17:00:00"_s}
                                        << Noon << add(u"x"_s, {}, d20, five);
        QTest::newRow("alarm regional, two words")
            << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"20.12.2026"_s, u"5:00 PM"_s} << Noon
            << add(u"x"_s, {}, d20, five);
        QTest::newRow("alarm 17:00, still to come") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"17:00"_s} << Noon
                                                    << add(u"x"_s, {}, Noon.date(), five);
        QTest::newRow("alarm 09:00, past: tomorrow") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"09:00"_s}
                                                     << Noon << add(u"x"_s, {}, Noon.date().addDays(1), QTime(9, 0));
        QTest::newRow("alarm now: today") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"12:00"_s} << Noon
                                          << add(u"x"_s, {}, Noon.date(), QTime(12, 0));
        QTest::newRow("alarm a minute ago: tomorrow")
            << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"11:59"_s} << Noon
            << add(u"x"_s, {}, Noon.date().addDays(1), QTime(11, 59));
        QTest::newRow("alarm in the spring gap, kept as given")
            << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"2027-03-28"_s, u"02:30"_s} << Noon
            << add(u"x"_s, {}, springDay.date(), QTime(2, 30));
        QTest::newRow("gap time alone before the jump: today")
            << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"02:30"_s} << springDay
            << add(u"x"_s, {}, springDay.date(), QTime(2, 30));
        QTest::newRow("gap time alone after the jump: tomorrow")
            << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"02:30"_s} << QDateTime(springDay.date(), QTime(3, 10))
            << add(u"x"_s, {}, springDay.date().addDays(1), QTime(2, 30));
        QTest::newRow("due and alarm") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"2026-12-20"_s, u"--alarm"_s,
                                                      u"2026-12-19"_s, u"8:05"_s}
                                       << Noon << add(u"x"_s, d20, QDate(2026, 12, 19), QTime(8, 5));

        QTest::newRow("list") << QStringList{u"list"_s} << Noon << list();
        QTest::newRow("list --json --open") << QStringList{u"list"_s, u"--json"_s, u"--open"_s} << Noon
                                            << list(Filter::Open, true);
        QTest::newRow("--done before list") << QStringList{u"--done"_s, u"list"_s} << Noon << list(Filter::Done);
        QTest::newRow("list --overdue") << QStringList{u"list"_s, u"--overdue"_s} << Noon << list(Filter::Overdue);
        QTest::newRow("list --today") << QStringList{u"list"_s, u"--today"_s} << Noon << list(Filter::Today);

        QTest::newRow("done") << QStringList{u"done"_s, u"3"_s} << Noon << byNumber(Command::Done, 3);
        QTest::newRow("undone --text") << QStringList{u"undone"_s, u"1"_s, u"--text"_s, u"a\nb"_s} << Noon
                                       << byNumber(Command::Undone, 1, u"a\nb"_s);
        QTest::newRow("delete 007") << QStringList{u"delete"_s, u"007"_s} << Noon << byNumber(Command::Delete, 7);
        QTest::newRow("show") << QStringList{u"show"_s} << Noon << req(Command::Show);
        QTest::newRow("quit") << QStringList{u"quit"_s} << Noon << req(Command::Quit);
        // A relative file is resolved where the command is given: the
        // running copy that carries it out works in another folder.
        const auto withFile = [](Command c, const QString &file) {
            CommandRequest r{c};
            r.file = file;
            return r;
        };
        QTest::newRow("export, relative") << QStringList{u"export"_s, u"a.ics"_s} << Noon
                                          << withFile(Command::Export, QDir::current().absoluteFilePath(u"a.ics"_s));
        QTest::newRow("export to standard output") << QStringList{u"export"_s, u"-"_s} << Noon
                                                   << withFile(Command::Export, u"-"_s);
        QTest::newRow("import, absolute") << QStringList{u"import"_s, u"/tmp/../tmp/ú.ics"_s} << Noon
                                          << withFile(Command::Import, u"/tmp/ú.ics"_s);

        const QString dav = u"https://dav.example.com/"_s;
        QTest::newRow("sync setup") << QStringList{u"sync"_s, u"setup"_s, dav, u"--user"_s, u"jana"_s} << Noon
                                    << setup(dav, u"jana"_s);
        QTest::newRow("sync setup, options first")
            << QStringList{u"--user=jana"_s, u"--list"_s, u"Práca doma"_s, u"sync"_s, u"setup"_s, dav} << Noon
            << setup(dav, u"jana"_s, u"Práca doma"_s);
        QTest::newRow("sync setup --new-list") << QStringList{u"sync"_s, u"setup"_s, dav, u"--user"_s, u"jana"_s,
                                                              u"--new-list"_s, u"Nákup"_s}
                                               << Noon << setup(dav, u"jana"_s, u"Nákup"_s, true);
        // Plain http:// is for a server on this machine.
        for (const QString &local : {u"http://localhost:5232/"_s, u"http://127.0.0.1:5232/dav/"_s, u"http://[::1]/"_s})
            QTest::addRow("sync setup %s", qPrintable(local))
                << QStringList{u"sync"_s, u"setup"_s, local, u"--user"_s, u"jana"_s} << Noon << setup(local, u"jana"_s);
        QTest::newRow("sync now") << QStringList{u"sync"_s, u"now"_s} << Noon << req(Command::SyncNow);
        QTest::newRow("sync status") << QStringList{u"sync"_s, u"status"_s} << Noon << req(Command::SyncStatus);
        QTest::newRow("sync off") << QStringList{u"sync"_s, u"off"_s} << Noon << req(Command::SyncOff);
    }

    void understood()
    {
        QFETCH(QStringList, args);
        QFETCH(QDateTime, now);
        QFETCH(CommandRequest, expected);
        const CommandLine::Result got = parse(args, now);
        QCOMPARE(got.error, QString());
        QCOMPARE(got.exitCode, ExitCode::Done);
        QCOMPARE(CommandWire::EncodeRequest(got.request), CommandWire::EncodeRequest(expected));
        QVERIFY(got.request == expected);
        // What the command line gives, the core takes.
        if (got.request.isForTasks())
            QCOMPARE(got.request.problem(), QString());
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");   // a part of the message
        const int usage = ExitCode::Usage, bad = ExitCode::BadValue;

        QTest::newRow("unknown command") << QStringList{u"frob"_s} << usage << u"\"frob\""_s;
        QTest::newRow("unknown option") << QStringList{u"list"_s, u"--bogus"_s} << usage << u"--bogus"_s;
        QTest::newRow("a number like an option") << QStringList{u"done"_s, u"-1"_s} << usage << u"-1"_s;
        QTest::newRow("option without command") << QStringList{u"--json"_s} << usage << u"Chýba príkaz"_s;
        QTest::newRow("no text") << QStringList{u"add"_s} << usage << u"text"_s;
        QTest::newRow("export, no file") << QStringList{u"export"_s} << usage << u"Chýba názov súboru."_s;
        QTest::newRow("import, two files") << QStringList{u"import"_s, u"a"_s, u"b"_s} << usage << u"\"b\""_s;
        QTest::newRow("import from standard input") << QStringList{u"import"_s, u"--json"_s, u"a"_s} << usage << u"--json"_s;
        QTest::newRow("no value") << QStringList{u"add"_s, u"x"_s, u"--due"_s} << usage << u"--due"_s;
        QTest::newRow("option twice") << QStringList{u"list"_s, u"--json"_s, u"--json"_s} << usage << u"--json"_s;
        QTest::newRow("due twice") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"2026-12-20"_s, u"--due"_s,
                                                  u"2026-12-21"_s}
                                   << usage << u"--due"_s;
        QTest::newRow("option of another command") << QStringList{u"add"_s, u"x"_s, u"--json"_s} << usage << u"--json"_s;
        QTest::newRow("due for list") << QStringList{u"list"_s, u"--due"_s, u"2026-12-20"_s} << usage << u"--due"_s;
        QTest::newRow("text for add") << QStringList{u"add"_s, u"x"_s, u"--text"_s, u"x"_s} << usage << u"--text"_s;
        QTest::newRow("two filters") << QStringList{u"list"_s, u"--open"_s, u"--today"_s} << usage << u"--open"_s;
        QTest::newRow("list word") << QStringList{u"list"_s, u"all"_s} << usage << u"\"all\""_s;
        QTest::newRow("no number") << QStringList{u"done"_s} << usage << u"číslo"_s;
        QTest::newRow("two numbers") << QStringList{u"delete"_s, u"1"_s, u"2"_s} << usage << u"\"2\""_s;
        QTest::newRow("show word") << QStringList{u"show"_s, u"now"_s} << usage << u"\"now\""_s;
        const QString dav = u"https://dav.example.com/"_s;
        QTest::newRow("sync alone") << QStringList{u"sync"_s} << usage << u"setup, now, status"_s;
        QTest::newRow("sync, unknown") << QStringList{u"sync"_s, u"later"_s} << usage << u"\"sync later\""_s;
        QTest::newRow("sync setup, no server") << QStringList{u"sync"_s, u"setup"_s, u"--user"_s, u"jana"_s} << usage
                                               << u"adresa servera"_s;
        QTest::newRow("sync setup, no user") << QStringList{u"sync"_s, u"setup"_s, dav} << usage << u"--user"_s;
        QTest::newRow("sync setup, --user without its name")
            << QStringList{u"sync"_s, u"setup"_s, dav, u"--user"_s} << usage << u"--user"_s;
        QTest::newRow("sync setup, --list and --new-list")
            << QStringList{u"sync"_s, u"setup"_s, dav, u"--user"_s, u"j"_s, u"--list"_s, u"a"_s, u"--new-list"_s, u"b"_s}
            << usage << u"--new-list"_s;
        QTest::newRow("sync setup, two servers") << QStringList{u"sync"_s, u"setup"_s, dav, dav, u"--user"_s, u"j"_s}
                                                 << usage << dav;
        QTest::newRow("--user for list") << QStringList{u"list"_s, u"--user"_s, u"j"_s} << usage << u"--user"_s;
        QTest::newRow("--list for sync now") << QStringList{u"sync"_s, u"now"_s, u"--list"_s, u"a"_s} << usage
                                             << u"--list"_s;
        QTest::newRow("sync now, a word") << QStringList{u"sync"_s, u"now"_s, u"please"_s} << usage << u"\"please\""_s;
        QTest::newRow("sync setup, no scheme") << QStringList{u"sync"_s, u"setup"_s, u"dav.example.com"_s, u"--user"_s,
                                                              u"j"_s}
                                               << bad << u"\"dav.example.com\""_s;
        QTest::newRow("sync setup, ftp") << QStringList{u"sync"_s, u"setup"_s, u"ftp://dav.example.com/"_s,
                                                        u"--user"_s, u"j"_s}
                                         << bad << u"https://server/"_s;
        QTest::newRow("sync setup, plain http to another machine")
            << QStringList{u"sync"_s, u"setup"_s, u"http://dav.example.com/"_s, u"--user"_s, u"j"_s} << bad
            << u"http:// je dovolené len k tomuto počítaču"_s;
        QTest::newRow("sync setup, plain http to a name ending in localhost's digits")
            << QStringList{u"sync"_s, u"setup"_s, u"http://127.0.0.1.example.com/"_s, u"--user"_s, u"j"_s} << bad
            << u"https://"_s;
        QTest::newRow("sync setup, empty user") << QStringList{u"sync"_s, u"setup"_s, dav, u"--user="_s} << bad
                                                << u"--user"_s;
        QTest::newRow("sync setup, empty new list")
            << QStringList{u"sync"_s, u"setup"_s, dav, u"--user"_s, u"j"_s, u"--new-list"_s, u" "_s} << bad
            << u"prázdny"_s;

        QTest::newRow("empty text") << QStringList{u"add"_s, u" \t\n "_s} << bad << u"prázdny"_s;
        QTest::newRow("text one byte too long") << QStringList{u"add"_s, QString(TaskFile::MaxTextBytes + 1, u'x')}
                                                << bad << u"65536"_s;
        // Counted as the data file encodes it: two bytes a letter.
        QTest::newRow("text too long in bytes") << QStringList{u"add"_s, QString(32768, u'č')} << bad << u"65536"_s;
        QTest::newRow("expected text too long")
            << QStringList{u"done"_s, u"1"_s, u"--text"_s, QString(TaskFile::MaxTextBytes + 1, u'x')} << bad
            << u"65536"_s;
        QTest::newRow("no such day") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"2026-02-30"_s} << bad
                                     << u"2026-12-20, 20.12.2026"_s;
        QTest::newRow("a word for a date") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"tomorrow"_s} << bad
                                           << u"\"tomorrow\""_s;
        QTest::newRow("empty date") << QStringList{u"add"_s, u"x"_s, u"--due="_s} << bad << u"2026-12-20"_s;
        QTest::newRow("due with a time") << QStringList{u"add"_s, u"x"_s, u"--due"_s, u"2026-12-20 17:00"_s} << bad
                                         << u"2026-12-20"_s;
        QTest::newRow("alarm without a time") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"2026-12-20"_s} << bad
                                              << u"17:00"_s;
        QTest::newRow("alarm 25:00") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"25:00"_s} << bad
                                     << u"2026-12-20T17:00"_s;
        QTest::newRow("alarm T without time") << QStringList{u"add"_s, u"x"_s, u"--alarm"_s, u"2026-12-20T"_s} << bad
                                              << u"2026-12-20 17:00"_s;
        QTest::newRow("number 0") << QStringList{u"done"_s, u"0"_s} << bad << u"\"0\""_s;
        QTest::newRow("number x") << QStringList{u"undone"_s, u"x"_s} << bad << u"\"x\""_s;
        QTest::newRow("number 1.5") << QStringList{u"delete"_s, u"1.5"_s} << bad << u"\"1.5\""_s;
        QTest::newRow("number +2") << QStringList{u"delete"_s, u"+2"_s} << bad << u"\"+2\""_s;
        QTest::newRow("number past int") << QStringList{u"delete"_s, u"99999999999"_s} << bad << u"99999999999"_s;
    }

    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const CommandLine::Result got = parse(args);
        QCOMPARE(got.exitCode, exitCode);
        QVERIFY2(got.error.contains(says), qPrintable(got.error));
        QVERIFY(!got.error.contains(u'\n'));
        // A usage error shows the way to the help, by the name it was called by.
        QCOMPARE(got.error.contains(u"tidemarkpost --help"_s), exitCode == ExitCode::Usage);
        QVERIFY(got.request == CommandRequest{});
    }

    // A password on the command line is seen by every user (ps) and kept in
    // the shell's history: refused in any form, and its value never echoed.
    void passwordIsNeverAnArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList setup{u"sync"_s, u"setup"_s, u"https://dav.example.com/"_s, u"--user"_s, u"jana"_s};
        QTest::newRow("--password VALUE") << setup + QStringList{u"--password"_s, u"hunter2"_s};
        QTest::newRow("--password=VALUE") << setup + QStringList{u"--password=hunter2"_s};
        QTest::newRow("first") << QStringList{u"--password"_s, u"hunter2"_s} + setup;
        QTest::newRow("without its value") << setup + QStringList{u"--password"_s};
        QTest::newRow("with another command") << QStringList{u"sync"_s, u"now"_s, u"--password=hunter2"_s};
        QTest::newRow("in the address") << QStringList{u"sync"_s, u"setup"_s, u"https://jana:hunter2@dav.example.com/"_s,
                                                       u"--user"_s, u"jana"_s};
        QTest::newRow("in the address, no user option")
            << QStringList{u"sync"_s, u"setup"_s, u"https://jana:hunter2@dav.example.com/"_s};
    }

    void passwordIsNeverAnArgument()
    {
        QFETCH(QStringList, args);
        const CommandLine::Result got = parse(args);
        QCOMPARE(got.exitCode, ExitCode::Usage);
        QVERIFY2(got.error.contains(u"štandardného vstupu"_s), qPrintable(got.error));
        QVERIFY2(!got.error.contains(u"hunter2"_s), qPrintable(got.error));
        QVERIFY(got.request == CommandRequest{});
    }

    // After "--" it is a word like any other: a task's text.
    void passwordAfterTheEndOfOptionsIsText()
    {
        const CommandLine::Result got = parse({u"add"_s, u"--"_s, u"--password"_s});
        QCOMPARE(got.exitCode, ExitCode::Done);
        QCOMPARE(got.request.text, u"--password"_s);
    }

    void messagesFollowTheLanguage()
    {
        const TextLookup english = [](TextId id) {
            return id == TextId::CmdBadDate ? u"%1 is not a date. Give it as %2."_s : Texts::Builtin(id);
        };
        const auto got = CommandLine::Parse({u"tp"_s, u"add"_s, u"x"_s, u"--due"_s, u"soon"_s}, Noon, english);
        QCOMPARE(got.error, u"\"soon\" is not a date. Give it as 2026-12-20, 20.12.2026."_s);
    }

    // Words arrive as the terminal's bytes: UTF-8, or an 8-bit text, which is
    // read as the program reads such texts in its files.
    void argumentsInAnyEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("tea") << u"tea"_s;
        QTest::newRow("UTF-8") << QByteArray("\xC4\x8D" "aj") << u"čaj"_s;
        QTest::newRow("Windows-1250") << QByteArray("\xE8" "aj \x9A" "alka") << u"čaj šálka"_s.replace(u'á', u'a');
        QTest::newRow("bad UTF-8 tail") << QByteArray("caf\xC3") << u"cafĂ"_s;
    }

    void argumentsInAnyEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const char *argv[] = {"tidemarkpost", "add", bytes.constData()};
        const QStringList args = CommandLine::Arguments(3, argv);
        QCOMPARE(args, (QStringList{u"tidemarkpost"_s, u"add"_s, text}));
        const CommandLine::Result got = CommandLine::Parse(args, Noon, BuiltinTexts);
        QCOMPARE(got.exitCode, ExitCode::Done);
        QCOMPARE(got.request.text, text);
    }

    void helpListsEveryCommandAndOption()
    {
        const QString help = CommandLine::HelpText(u"tidemarkpost"_s, BuiltinTexts);
        QVERIFY(help.startsWith(u"Použitie: tidemarkpost "_s));
        QVERIFY(help.endsWith(u'\n'));
        for (const QString &word : {u"add TEXT"_s, u"list"_s, u"done N"_s, u"undone N"_s, u"delete N"_s, u"show"_s,
                                    u"quit"_s, u"--due DATE"_s, u"--alarm DATE TIME"_s, u"--json"_s, u"--open"_s,
                                    u"--done"_s, u"--overdue"_s, u"--today"_s, u"--text T"_s, u"--help"_s,
                                    u"--version"_s, u"2026-12-20T17:00"_s, u"20.12.2026 17:00:00"_s,
                                    u"sync setup URL"_s, u"sync now"_s, u"sync status"_s, u"sync off"_s,
                                    u"--user NAME"_s, u"--list NAME"_s, u"--new-list NAME"_s})
            QVERIFY2(help.contains(word), qPrintable(word));
        // Every text of the command line's help comes from the table.
        for (TextId id : {TextId::CmdHelpAdd, TextId::CmdHelpQuit, TextId::CmdHelpToday, TextId::CmdHelpListLine,
                          TextId::CmdHelpExitCodes, TextId::CmdHelpSyncNow, TextId::CmdHelpSyncExitCode,
                          TextId::CmdHelpSyncPassword})
            QVERIFY(help.contains(Texts::Builtin(id)));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
