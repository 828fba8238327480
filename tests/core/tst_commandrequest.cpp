// A command's request and reply on the single-copy socket: what is encoded
// reads back the same in pieces of any size, the old come-forward line is
// told apart by its first byte, and whatever else a client sends (garbage,
// too much, too little, another version) is refused, never taken.
#include "core/CommandRequest.h"
#include "platform/InstanceRequest.h"
#include "tasks/TaskFile.h"
#include <QtTest>

using namespace Qt::StringLiterals;
using Command = CommandRequest::Command;
using Outcome = CommandWire::Reader::Outcome;

// Registering these types lets QTest data columns and QFETCH carry requests, replies and outcomes
// as row values.
Q_DECLARE_METATYPE(CommandRequest)
Q_DECLARE_METATYPE(CommandReply)
Q_DECLARE_METATYPE(Outcome)

namespace {
// Only the command is set, so every other field keeps its default and a row differs from an empty
// request only where it assigns something.
CommandRequest request(Command command)
{
    CommandRequest r;
    r.command = command;
    return r;
}

// Every control character, quotes and backslashes, and letters beyond ASCII.
QString awkwardText()
{
    // Starting at 1 skips the NUL character and covers every other control character up to 0x1F.
    QString s;
    for (char16_t c = 1; c < 0x20; ++c)
        s += QChar(c);
    // The tail adds a quote, a backslash and a slash, accented letters, a character outside the
    // Basic Multilingual Plane (a surrogate pair in UTF-16) and U+2028, all of which the JSON
    // encoder must escape or carry intact.
    return s + u"\"\\/ čšž 💡 \u2028"_s;
}

// JSON written with single quotes, which no test body holds otherwise.
QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }

// Builds a request header by hand around a body; the length is the body's byte count. For example
// the show body {"command":"show"} is 18 bytes, giving the header "tidemarkpost-request 1 18" and
// a newline, the same 18 the literal headers below use.
QByteArray header(const QByteArray &body, int version = 1)
{
    return "tidemarkpost-request " + QByteArray::number(version) + ' ' + QByteArray::number(body.size()) + '\n' + body;
}
}

class TestCommandRequest : public QObject {
    Q_OBJECT

private slots:
    // Rows reuse and mutate the same variables, so each row also carries what earlier rows set:
    // the longest-text row keeps both dates, and the last sync setup row keeps its list name.
    void requestRoundTrip_data()
    {
        QTest::addColumn<CommandRequest>("sent");
        CommandRequest add = request(Command::Add);
        add.text = u"call the bank"_s;
        QTest::newRow("add") << add;
        add.due = QDate(2026, 12, 20);
        add.alarmDate = QDate(2027, 3, 28);
        add.alarmTime = QTime(2, 30, 15);
        add.text = awkwardText();
        QTest::newRow("add, dates, every awkward character") << add;
        // The longest text, all of it escaped six bytes a character.
        add.text = QString(TaskFile::MaxTextBytes, QChar(1));
        QTest::newRow("add, the longest text escaped") << add;
        CommandRequest list = request(Command::List);
        QTest::newRow("list") << list;
        list.filter = CommandRequest::Filter::Overdue;
        list.json = true;
        QTest::newRow("list --json --overdue") << list;
        CommandRequest done = request(Command::Done);
        done.number = 65535;
        QTest::newRow("done") << done;
        CommandRequest del = request(Command::Delete);
        del.number = 1;
        // The expected text is given, only empty, and must still compare equal after decoding.
        del.expectText = QString();
        QTest::newRow("delete, an empty expected text") << del;
        CommandRequest undone = request(Command::Undone);
        undone.number = 2;
        // An embedded newline must come back from the JSON unchanged.
        undone.expectText = u"a\nb"_s;
        QTest::newRow("undone --text") << undone;
        QTest::newRow("show") << request(Command::Show);
        QTest::newRow("quit") << request(Command::Quit);
        CommandRequest exported = request(Command::Export);
        exported.file = u"/tmp/úlohy.ics"_s;
        QTest::newRow("export") << exported;
        // A lone dash is sent as an ordinary file name string.
        exported.file = u"-"_s;
        QTest::newRow("export to standard output") << exported;
        CommandRequest imported = request(Command::Import);
        imported.file = u"/tmp/úlohy.ics"_s;
        QTest::newRow("import") << imported;
        CommandRequest setup = request(Command::SyncSetup);
        setup.syncServer = u"https://dav.example.com/"_s;
        setup.syncUser = u"jana"_s;
        // Server and user alone, with no list, list name or password.
        QTest::newRow("sync setup, as parsed") << setup;
        setup.syncListName = u"Nákup"_s;
        setup.syncNewList = true;
        QTest::newRow("sync setup --new-list") << setup;
        // Cleared so this row tests a found list with a password and not a new list; the list name
        // from the previous row stays.
        setup.syncNewList = false;
        setup.syncList = u"https://dav.example.com/jana/tasks/"_s;
        setup.password = awkwardText();
        QTest::newRow("sync setup, found, with an awkward password") << setup;
        QTest::newRow("sync now") << request(Command::SyncNow);
        QTest::newRow("sync status") << request(Command::SyncStatus);
        QTest::newRow("sync off") << request(Command::SyncOff);
    }

    void requestRoundTrip()
    {
        QFETCH(CommandRequest, sent);
        // Each row must first be a valid request by itself, so a failure below is a failure of the
        // wire format and not of the row.
        QCOMPARE(sent.problem(), QString());
        const QByteArray bytes = CommandWire::EncodeRequest(sent);
        // The whole encoded message, header included, must stay below the body limit, which the
        // longest escaped text pushes hardest.
        QVERIFY(bytes.size() < CommandWire::MaxBodyBytes);
        QVERIFY(CommandWire::IsCommandHeader(bytes));
        QString problem;
        // DecodeRequest takes the complete message at once and writes its reason into problem when
        // it refuses.
        const auto whole = CommandWire::DecodeRequest(bytes, &problem);
        QVERIFY2(whole, qPrintable(problem));
        QVERIFY(*whole == sent);
        // However the socket cuts it up.
        for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
            // A fresh reader for each piece size, so no state is carried from one split to the
            // next.
            CommandWire::Reader reader(CommandWire::Reader::Kind::Request);
            Outcome outcome = Outcome::Incomplete;
            for (qsizetype at = 0; at < bytes.size(); at += piece) {
                // Before every piece the reader must still be waiting: reporting Complete early
                // would mean it decided before the last byte.
                QCOMPARE(outcome, Outcome::Incomplete);
                // The last slice is clipped with qMin; with pieces of 7, a 30-byte message ends
                // with a 2-byte slice at offset 28.
                outcome = reader.add(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
            }
            // With pieces of 4096, a short message arrives in one add, which must then give
            // Complete at once.
            QCOMPARE(outcome, Outcome::Complete);
            QVERIFY(reader.request() == sent);
            // Once decided, it stays decided.
            QCOMPARE(reader.add("garbage"), Outcome::Complete);
        }
    }

    // A reply is built as exit code, output, a third field left empty here, and what the instance
    // does next.
    void replyRoundTrip_data()
    {
        QTest::addColumn<CommandReply>("sent");
        // A default reply must round-trip too.
        QTest::newRow("done, nothing said") << CommandReply{};
        QTest::newRow("a list") << CommandReply{0, u"1\t[ ]\t-\t-\tčaj\n"_s + awkwardText(), {}, CommandReply::Then::Nothing};
        // Error builds a reply from an exit code and a message.
        QTest::newRow("an error") << CommandReply::Error(ExitCode::FileError, u"Súbor sa nedal zapísať"_s);
        QTest::newRow("show") << CommandReply{0, {}, {}, CommandReply::Then::Show};
        QTest::newRow("quit") << CommandReply{0, {}, {}, CommandReply::Then::Quit};
        QTest::newRow("a sync that failed") << CommandReply::Error(ExitCode::SyncFailed, u"401"_s);
        // A full list runs to megabytes, far past what a request may hold.
        QTest::newRow("a list longer than a request may be")
            << CommandReply{0, QString(70000, u'x').append(u'\n').repeated(100), {}, CommandReply::Then::Nothing};
    }

    void replyRoundTrip()
    {
        QFETCH(CommandReply, sent);
        const QByteArray bytes = CommandWire::EncodeReply(sent);
        // Every reply starts with the reply tag and version 1.
        QVERIFY(bytes.startsWith("tidemarkpost-reply 1 "));
        const auto got = CommandWire::DecodeReply(bytes);
        QVERIFY(got);
        QVERIFY(*got == sent);
        // A reply is no request, nor the other way round.
        QVERIFY(!CommandWire::DecodeRequest(bytes));
        // Request bytes must likewise fail as a reply, so neither side accepts the other's
        // messages.
        QVERIFY(!CommandWire::DecodeReply(CommandWire::EncodeRequest(request(Command::Show))));
    }

    // The old protocol's line keeps its meaning: a reader of the first line
    // sends it to the old reader.
    void comeForwardIsToldApart()
    {
        // The older protocol's line must stay distinguishable from a command message.
        const QByteArray old = InstanceRequestReader::comeForward();
        QVERIFY(!CommandWire::IsCommandHeader(old));
        // Neither the old line nor its first byte alone counts as a command header, so the
        // decision can be made on the first byte and the empty input also says no.
        QVERIFY(!CommandWire::IsCommandHeader(old.first(1)));
        QVERIFY(!CommandWire::IsCommandHeader(QByteArray()));
        const QByteArray ours = CommandWire::EncodeRequest(request(Command::Quit));
        // One byte of a command message is enough to route it to the command reader.
        QVERIFY(CommandWire::IsCommandHeader(ours.first(1)));
        InstanceRequestReader reader;
        // The old reader, given a command message, answers Unknown and does not take it for one of
        // its own lines.
        QCOMPARE(reader.add(ours), InstanceRequestReader::Outcome::Unknown);
        QVERIFY(!CommandWire::DecodeRequest(old));
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome>("outcome");
        // This body is the 18 bytes used in the literal headers below.
        const QByteArray show = json("{'command':'show'}");
        // With no bytes yet there is nothing to refuse, so the reader waits and sets no problem.
        QTest::newRow("nothing yet") << QByteArray() << Outcome::Incomplete;
        QTest::newRow("half a header") << QByteArray("tidemarkpost-requ") << Outcome::Incomplete;
        // A body three bytes short of its announced length makes the reader wait, not fail.
        QTest::newRow("half a body") << header(show).chopped(3) << Outcome::Incomplete;
        QTest::newRow("come forward") << InstanceRequestReader::comeForward() << Outcome::Malformed;
        // The explicit length of 12 keeps the leading NUL and what follows it, which the C-string
        // constructor would stop at.
        QTest::newRow("garbage line") << QByteArray("\x00\xff\xfe garbage\n", 12) << Outcome::Malformed;
        // A hundred bytes with no newline are refused rather than awaited, so the header has a
        // length cap within that size.
        QTest::newRow("a header that never ends") << QByteArray(100, 't') << Outcome::Malformed;
        // The header must end with a bare LF; a CR before it is refused.
        QTest::newRow("header, CR LF") << QByteArray("tidemarkpost-request 1 18\r\n" + show) << Outcome::Malformed;
        // Fields are separated by exactly one blank.
        QTest::newRow("two blanks") << QByteArray("tidemarkpost-request  1 18\n" + show) << Outcome::Malformed;
        QTest::newRow("negative length") << QByteArray("tidemarkpost-request 1 -1\n") << Outcome::Malformed;
        // Only plain decimal digits count as a length, so signs and hex prefixes are refused.
        QTest::newRow("hex length") << QByteArray("tidemarkpost-request 1 0x12\n") << Outcome::Malformed;
        // The request reader does not accept a reply's tag.
        QTest::newRow("a reply's header") << QByteArray("tidemarkpost-reply 1 18\n" + show) << Outcome::Malformed;
        // Any version other than 1, above or below, is WrongVersion rather than Malformed.
        QTest::newRow("version 2") << header(show, 2) << Outcome::WrongVersion;
        QTest::newRow("version 0") << header(show, 0) << Outcome::WrongVersion;
        // 104,857,600 bytes is 100 × 1024 × 1024; TooLarge is decided from the header before any
        // body arrives.
        QTest::newRow("100 MB announced") << QByteArray("tidemarkpost-request 1 104857600\n") << Outcome::TooLarge;
        // One byte past MaxBodyBytes is refused, so MaxBodyBytes itself is the largest length
        // allowed.
        QTest::newRow("one byte over the limit")
            << QByteArray("tidemarkpost-request 1 " + QByteArray::number(CommandWire::MaxBodyBytes + 1) + '\n')
            << Outcome::TooLarge;
        // Twenty nines overflow a 64-bit integer, so the length is unreadable and counts as
        // Malformed, not TooLarge.
        QTest::newRow("length past any number") << QByteArray("tidemarkpost-request 1 99999999999999999999\n")
                                                << Outcome::Malformed;
        QTest::newRow("empty body") << header("") << Outcome::Malformed;
        QTest::newRow("not JSON") << header("command=show") << Outcome::Malformed;
        QTest::newRow("an array") << header(json("['show']")) << Outcome::Malformed;
        QTest::newRow("deep nesting") << header(QByteArray(5000, '[') + QByteArray(5000, ']')) << Outcome::Malformed;
        QTest::newRow("no command") << header(json("{'text':'x'}")) << Outcome::Malformed;
        QTest::newRow("unknown command") << header(json("{'command':'format'}")) << Outcome::Malformed;
        QTest::newRow("command not a string") << header(json("{'command':1}")) << Outcome::Malformed;
        // An empty command name is refused even though it is a string.
        QTest::newRow("help is not for the tasks") << header(json("{'command':''}")) << Outcome::Malformed;
        // Keys a command does not use are refused, not ignored.
        QTest::newRow("unknown key") << header(json("{'command':'show','force':true}")) << Outcome::Malformed;
        QTest::newRow("add without text") << header(json("{'command':'add'}")) << Outcome::Malformed;
        QTest::newRow("add, text a number") << header(json("{'command':'add','text':5}")) << Outcome::Malformed;
        // The limit is on the text's bytes, not the body's: this body is far shorter than the
        // escaped longest-text row that is accepted, yet its text is one byte over.
        QTest::newRow("add, text too long")
            << header(json("{'command':'add','text':'") + QByteArray(TaskFile::MaxTextBytes + 1, 'x') + "\"}")
            << Outcome::Malformed;
        // Dates must exist on the calendar.
        QTest::newRow("add, bad due") << header(json("{'command':'add','text':'x','due':'2026-02-30'}")) << Outcome::Malformed;
        // Only ISO dates are accepted on the wire, never a regional form.
        QTest::newRow("add, regional due") << header(json("{'command':'add','text':'x','due':'20.12.2026'}"))
                                           << Outcome::Malformed;
        // An alarm needs both date and time.
        QTest::newRow("add, alarm without time") << header(json("{'command':'add','text':'x','alarm':'2026-12-20'}"))
                                                 << Outcome::Malformed;
        // Hour 24 is refused in an alarm.
        QTest::newRow("add, alarm 24:00") << header(json("{'command':'add','text':'x','alarm':'2026-12-20T24:00:00'}"))
                                          << Outcome::Malformed;
        // A field that belongs to another command is refused.
        QTest::newRow("list with a number") << header(json("{'command':'list','number':1}")) << Outcome::Malformed;
        QTest::newRow("list, unknown filter") << header(json("{'command':'list','filter':'all'}")) << Outcome::Malformed;
        QTest::newRow("list, json a string") << header(json("{'command':'list','json':'yes'}")) << Outcome::Malformed;
        QTest::newRow("done without number") << header(json("{'command':'done'}")) << Outcome::Malformed;
        // Task numbers start at 1.
        QTest::newRow("done 0") << header(json("{'command':'done','number':0}")) << Outcome::Malformed;
        QTest::newRow("done 1.5") << header(json("{'command':'done','number':1.5}")) << Outcome::Malformed;
        // A number must be a whole number; 1.5 and 1e300 are both refused.
        QTest::newRow("done 1e300") << header(json("{'command':'done','number':1e300}")) << Outcome::Malformed;
        QTest::newRow("done with a due date") << header(json("{'command':'done','number':1,'due':'2026-12-20'}"))
                                              << Outcome::Malformed;
        QTest::newRow("show with expected text") << header(json("{'command':'show','expectText':'x'}"))
                                                 << Outcome::Malformed;
        QTest::newRow("sync now with a password") << header(json("{'command':'sync now','password':'x'}"))
                                                  << Outcome::Malformed;
        QTest::newRow("sync setup without a user")
            << header(json("{'command':'sync setup','server':'https://d/','password':'x'}")) << Outcome::Malformed;
        // Asking for a new list requires its name.
        QTest::newRow("sync setup, a new list without its name")
            << header(json("{'command':'sync setup','server':'https://d/','user':'u','newList':true}"))
            << Outcome::Malformed;
        QTest::newRow("sync setup, newList a string")
            << header(json("{'command':'sync setup','server':'https://d/','user':'u','listName':'a','newList':'yes'}"))
            << Outcome::Malformed;
        QTest::newRow("sync setup, password a number")
            << header(json("{'command':'sync setup','server':'https://d/','user':'u','password':1}"))
            << Outcome::Malformed;
        QTest::newRow("add with a user") << header(json("{'command':'add','text':'x','user':'u'}")) << Outcome::Malformed;
        QTest::newRow("sync as one word") << header(json("{'command':'sync'}")) << Outcome::Malformed;
        QTest::newRow("a lone surrogate is text")
            << header(json("{'command':'add','text':'\\ud800'}")) << Outcome::Complete;
    }

    void hostile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome, outcome);
        CommandWire::Reader reader(CommandWire::Reader::Kind::Request);
        // The whole row is handed over in a single add.
        QCOMPARE(reader.add(bytes), outcome);
        // A problem is reported exactly when the bytes are refused, never while waiting or on
        // success.
        QCOMPARE(reader.problem().isEmpty(), outcome == Outcome::Incomplete || outcome == Outcome::Complete);
        // What follows changes nothing once it is decided.
        if (outcome != Outcome::Incomplete)
            QCOMPARE(reader.add(header(json("{'command':'show'}"))), outcome);
        // The one-shot decoder agrees with the reader, and an incomplete message counts as a
        // failure because it needs the whole message.
        QCOMPARE(CommandWire::DecodeRequest(bytes).has_value(), outcome == Outcome::Complete);
    }

    // A 100 MB request sent in full is refused at its header: nothing of the
    // body is kept.
    void tooLargeIsRefusedBeforeItsBody()
    {
        CommandWire::Reader reader(CommandWire::Reader::Kind::Request);
        // Only the header is sent first; it already announces too much.
        QCOMPARE(reader.add("tidemarkpost-request 1 104857600\n"), Outcome::TooLarge);
        // 1 << 20 is 1,048,576 bytes, so the loop sends the announced 100 MB in full and each add
        // must still give TooLarge.
        const QByteArray chunk(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            QCOMPARE(reader.add(chunk), Outcome::TooLarge);
    }

    void wholeMessageOnly()
    {
        const QByteArray bytes = CommandWire::EncodeRequest(request(Command::Show));
        QString problem;
        // A single extra byte after the announced body is refused with a reason.
        QVERIFY(!CommandWire::DecodeRequest(bytes + 'x', &problem));
        QVERIFY(!problem.isEmpty());
        QVERIFY(!CommandWire::DecodeRequest(bytes.chopped(1), &problem));
        // A message one byte short is refused with exactly this reason.
        QCOMPARE(problem, u"cut short"_s);
    }

    void hostileReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Every reply needs an exit code.
        QTest::newRow("no exit") << QByteArray(json("{'out':'x'}"));
        QTest::newRow("exit 6") << QByteArray(json("{'exit':6}"));
        // Exit codes 6 and -1 are both outside what a reply may carry.
        QTest::newRow("exit -1") << QByteArray(json("{'exit':-1}"));
        QTest::newRow("out a number") << QByteArray(json("{'exit':0,'out':1}"));
        // An unknown next step is refused.
        QTest::newRow("then what") << QByteArray(json("{'exit':0,'then':'reboot'}"));
        // As with requests, unknown keys are refused.
        QTest::newRow("unknown key") << QByteArray(json("{'exit':0,'more':1}"));
    }

    void hostileReplies()
    {
        QFETCH(QByteArray, body);
        // Built by hand because header() writes the request tag.
        const QByteArray bytes = "tidemarkpost-reply 1 " + QByteArray::number(body.size()) + '\n' + body;
        QVERIFY(!CommandWire::DecodeReply(bytes));
    }

    void tooLargeAReplyIsRefusedBeforeItsBody()
    {
        // A reply reader has its own limit, MaxReplyBodyBytes, checked from the header alone.
        CommandWire::Reader reader(CommandWire::Reader::Kind::Reply);
        QCOMPARE(reader.add("tidemarkpost-reply 1 " + QByteArray::number(CommandWire::MaxReplyBodyBytes + 1) + '\n'),
                 CommandWire::Reader::Outcome::TooLarge);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCommandRequest)
#include "tst_commandrequest.moc"
