/*
 * Turns a CommandRequest or a CommandReply into one header line and a compact JSON body, and reads
 * such messages back. Reader::add keeps at most MaxHeaderBytes of header, checks its name, version
 * and announced length, then gathers exactly that many body bytes and hands them to finish. finish
 * parses the JSON and builds the value through requestFrom or replyFrom. A request read from the
 * wire must also pass CommandRequest::problem, so it carries no field its command could not take.
 * Once a Reader's outcome leaves Incomplete it never changes; DecodeRequest and DecodeReply wrap
 * one Reader and also refuse bytes past the body.
 */
#include "core/CommandRequest.h"
#include <QDir>
#include "platform/TextCodec.h"
#include "tasks/TaskFile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
using Command = CommandRequest::Command;
using Filter = CommandRequest::Filter;

// The two-word sync commands are single entries with one blank, so "sync now" is one value of
// "command" on the wire. None, Help and Version have no entry, so Word gives them an empty word
// and FromWord never yields them.
constexpr std::array<std::pair<Command, QStringView>, 13> Words{{
    {Command::Add, u"add"},
    {Command::List, u"list"},
    {Command::Done, u"done"},
    {Command::Undone, u"undone"},
    {Command::Delete, u"delete"},
    {Command::Show, u"show"},
    {Command::Quit, u"quit"},
    {Command::Export, u"export"},
    {Command::Import, u"import"},
    {Command::SyncSetup, u"sync setup"},
    {Command::SyncNow, u"sync now"},
    {Command::SyncStatus, u"sync status"},
    {Command::SyncOff, u"sync off"},
}};

// Filter::All has no word: EncodeRequest writes no "filter" for it, and requestFrom keeps All when
// the key is absent, so "all" itself is refused on the wire.
constexpr std::array<std::pair<Filter, QStringView>, 4> FilterWords{{
    {Filter::Open, u"open"},
    {Filter::Done, u"done"},
    {Filter::Overdue, u"overdue"},
    {Filter::Today, u"today"},
}};

// IsCommandHeader tests only the first byte of RequestName; both names begin with the same byte.
const QByteArray RequestName = QByteArrayLiteral("tidemarkpost-request");
const QByteArray ReplyName = QByteArrayLiteral("tidemarkpost-reply");

// The commands that name a task by its number and may carry the --text guard.
bool byNumber(Command c) { return c == Command::Done || c == Command::Undone || c == Command::Delete; }

// The length is the UTF-8 JSON's byte count, so {"command":"show"} (18 bytes) goes out as
// "tidemarkpost-request 1 18\n" followed by those 18 bytes.
QByteArray message(const QByteArray &name, const QJsonObject &body)
{
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return name + ' ' + QByteArray::number(CommandWire::Version) + ' ' + QByteArray::number(json.size()) + '\n' + json;
}

// Seconds are always written: 2026-12-20 and 17:00 give "2026-12-20T17:00:00", 19 characters, the
// only alarm form requestFrom accepts.
QString isoAlarm(const QDate &date, const QTime &time)
{
    return date.toString(Qt::ISODate) + u'T' + time.toString(u"HH:mm:ss");
}

// "2026-12-20" exactly: the wire takes no other form.
std::optional<QDate> wireDate(const QString &text)
{
    // The length test holds the date to exactly ten characters.
    if (text.size() != 10)
        return std::nullopt;
    const QDate d = QDate::fromString(text, u"yyyy-MM-dd");
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// Exactly eight characters, "HH:mm:ss".
std::optional<QTime> wireTime(const QString &text)
{
    if (text.size() != 8)
        return std::nullopt;
    const QTime t = QTime::fromString(text, u"HH:mm:ss");
    return t.isValid() ? std::optional(t) : std::nullopt;
}

// A whole JSON number within [low, high].
std::optional<int> wholeNumber(const QJsonValue &v, int low, int high)
{
    // JSON numbers arrive as doubles: 3.0 gives 3, while 3.5, NaN, infinity or a value out of
    // range give nothing. The range is checked before the cast to int, so the cast cannot
    // overflow.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high)
        return std::nullopt;
    return int(d);
}

// A key of the object that is none of those named; empty when there is none.
QString unknownKey(const QJsonObject &o, const QSet<QString> &known)
{
    // Only the first unknown key is reported, in the object's iteration order.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            return it.key();
    return {};
}

// Keys are checked before any value, then each value's type and form, and last the fields taken
// together through problem(). The first failure sets `problem` and yields nothing.
std::optional<CommandRequest> requestFrom(const QJsonObject &o, QString &problem)
{
    static const QSet<QString> known{u"command"_s, u"text"_s, u"due"_s, u"alarm"_s, u"filter"_s, u"json"_s,
                                     u"number"_s, u"expectText"_s, u"file"_s, u"server"_s, u"user"_s,
                                     u"list"_s, u"listName"_s, u"newList"_s, u"password"_s};
    if (const QString key = unknownKey(o, known); !key.isEmpty()) {
        problem = QStringLiteral("unknown key \"%1\"").arg(key);
        return std::nullopt;
    }
    CommandRequest r;
    const std::optional<Command> command = CommandRequest::FromWord(o.value(u"command").toString());
    // A non-string "command" reads as an empty word, which FromWord finds no command for; both
    // cases get the same message.
    if (!o.value(u"command").isString() || !command) {
        problem = QStringLiteral("no known command");
        return std::nullopt;
    }
    r.command = *command;
    // An absent key leaves the field at its default and counts as success; a present key that is
    // not a string sets `problem` and stops the chain below.
    const auto string = [&](QStringView key, QString &into) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isString()) {
            problem = QStringLiteral("\"%1\" is not a string").arg(key);
            return false;
        }
        into = v.toString();
        return true;
    };
    if (!string(u"text", r.text) || !string(u"file", r.file) || !string(u"server", r.syncServer)
        || !string(u"user", r.syncUser) || !string(u"list", r.syncList) || !string(u"listName", r.syncListName)
        || !string(u"password", r.password))
        return std::nullopt;
    if (o.contains(u"newList")) {
        if (!o.value(u"newList").isBool()) {
            problem = QStringLiteral("\"newList\" is not true or false");
            return std::nullopt;
        }
        r.syncNewList = o.value(u"newList").toBool();
    }
    // A present key sets the optional even to an empty string, so an empty guard stays distinct
    // from no guard.
    if (o.contains(u"expectText")) {
        QString expect;
        if (!string(u"expectText", expect))
            return std::nullopt;
        r.expectText = expect;
    }
    if (o.contains(u"due")) {
        QString due;
        if (!string(u"due", due))
            return std::nullopt;
        r.due = wireDate(due);
        if (!r.due) {
            problem = QStringLiteral("\"due\" is not a date");
            return std::nullopt;
        }
    }
    if (o.contains(u"alarm")) {
        QString alarm;
        if (!string(u"alarm", alarm))
            return std::nullopt;
        // alarm.size() != 19 is tested first, so at(10) is read only on a 19-character string.
        const auto date = wireDate(alarm.left(10));
        const auto time = wireTime(alarm.mid(11));
        if (alarm.size() != 19 || alarm.at(10) != u'T' || !date || !time) {
            problem = QStringLiteral("\"alarm\" is not a date and time");
            return std::nullopt;
        }
        r.alarmDate = date;
        r.alarmTime = *time;
    }
    if (o.contains(u"filter")) {
        QString filter;
        if (!string(u"filter", filter))
            return std::nullopt;
        const auto *found = std::find_if(FilterWords.begin(), FilterWords.end(),
                                         [&](const auto &w) { return w.second == filter; });
        if (found == FilterWords.end()) {
            problem = QStringLiteral("no known filter");
            return std::nullopt;
        }
        r.filter = found->first;
    }
    if (o.contains(u"json")) {
        if (!o.value(u"json").isBool()) {
            problem = QStringLiteral("\"json\" is not true or false");
            return std::nullopt;
        }
        r.json = o.value(u"json").toBool();
    }
    if (o.contains(u"number")) {
        // Numbers start at 1; 0 here is refused, while an absent key leaves number at 0, which
        // problem() then judges by command.
        const auto number = wholeNumber(o.value(u"number"), 1, std::numeric_limits<int>::max());
        if (!number) {
            problem = QStringLiteral("\"number\" is not a task number");
            return std::nullopt;
        }
        r.number = *number;
    }
    // The same check the command line's requests meet. For example, a "done" with "due" passes
    // every key above but is refused here.
    problem = r.problem();
    if (!problem.isEmpty())
        return std::nullopt;
    return r;
}

std::optional<CommandReply> replyFrom(const QJsonObject &o, QString &problem)
{
    static const QSet<QString> known{u"exit"_s, u"out"_s, u"err"_s, u"then"_s};
    if (const QString key = unknownKey(o, known); !key.isEmpty()) {
        problem = QStringLiteral("unknown key \"%1\"").arg(key);
        return std::nullopt;
    }
    CommandReply r;
    // The exit code must be one of ExitCode's values, 0 through 5, and is the only key a reply
    // must carry.
    const auto exit = wholeNumber(o.value(u"exit"), ExitCode::Done, ExitCode::SyncFailed);
    if (!exit) {
        problem = QStringLiteral("no exit code");
        return std::nullopt;
    }
    r.exitCode = *exit;
    // An absent "out" or "err" reads as an empty string.
    for (const auto &[key, into] : {std::pair<QStringView, QString *>{u"out", &r.out}, {u"err", &r.err}}) {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isString()) {
            problem = QStringLiteral("\"%1\" is not a string").arg(key);
            return std::nullopt;
        }
        *into = v.toString();
    }
    // An absent "then" leaves Then::Nothing; any value other than the two words is refused.
    const QJsonValue then = o.value(u"then");
    if (then == QJsonValue(u"show"_s))
        r.then = CommandReply::Then::Show;
    else if (then == QJsonValue(u"quit"_s))
        r.then = CommandReply::Then::Quit;
    else if (!then.isUndefined()) {
        problem = QStringLiteral("no known \"then\"");
        return std::nullopt;
    }
    return r;
}
}

// --- The request ------------------------------------------------------------

bool CommandRequest::isForTasks() const
{
    return command != Command::None && command != Command::Help && command != Command::Version;
}

bool CommandRequest::isSync() const
{
    return command == Command::SyncSetup || command == Command::SyncNow || command == Command::SyncStatus
        || command == Command::SyncOff;
}

QString CommandRequest::Word(Command command)
{
    for (const auto &[c, word] : Words)
        if (c == command)
            return word.toString();
    return {};
}

std::optional<CommandRequest::Command> CommandRequest::FromWord(const QString &word)
{
    for (const auto &[c, w] : Words)
        if (w == word)
            return c;
    return std::nullopt;
}

// The checks run in order and only the first failure is said. For example, an add with empty text
// gives "an empty text", whatever else is wrong with it.
QString CommandRequest::problem() const
{
    if (!isForTasks())
        return QStringLiteral("not a command for the tasks");
    if (command == Command::Add) {
        if (text.isEmpty())
            return QStringLiteral("an empty text");
        if (TextCodec::encode(text).size() > TaskFile::MaxTextBytes)
            return QStringLiteral("a text longer than the data file can hold");
    } else if (!text.isEmpty() || due || alarmDate) {
        return QStringLiteral("a task's fields for a command that adds none");
    }
    // With a date the time must be valid; without one it must still be the default null QTime. A
    // set but invalid time fails as well.
    if (alarmDate ? !alarmTime.isValid() : !alarmTime.isNull())
        return QStringLiteral("an alarm without its date or time");
    if (command != Command::List && (filter != Filter::All || json))
        return QStringLiteral("a list's choices for a command that lists nothing");
    // done with number 0 gives "no task number"; list with number 2 gives the other message.
    if (byNumber(command) != (number > 0))
        return byNumber(command) ? QStringLiteral("no task number") : QStringLiteral("a task number for a command that takes none");
    if (expectText && !byNumber(command))
        return QStringLiteral("an expected text for a command that takes no task number");
    if (expectText && TextCodec::encode(*expectText).size() > TaskFile::MaxTextBytes)
        return QStringLiteral("an expected text longer than any task's");
    const bool takesFile = command == Command::Export || command == Command::Import;
    if (takesFile && file.isEmpty())
        return QStringLiteral("no file");
    if (!takesFile && !file.isEmpty())
        return QStringLiteral("a file for a command that takes none");
    const bool setup = command == Command::SyncSetup;
    if (setup && (syncServer.isEmpty() || syncUser.isEmpty()))
        return QStringLiteral("no server or no user");
    if (!setup && (!syncServer.isEmpty() || !syncUser.isEmpty() || !syncList.isEmpty() || !syncListName.isEmpty()
                   || syncNewList || !password.isEmpty()))
        return QStringLiteral("an account for a command that sets up none");
    if (syncNewList && syncListName.isEmpty())
        return QStringLiteral("a new list without its name");
    // "-" for export is the only file that need not be an absolute path.
    if (takesFile && !(command == Command::Export && file == QLatin1String("-")) && !QDir::isAbsolutePath(file))
        return QStringLiteral("a file that is not an absolute path");
    return {};
}

// --- Encoding ---------------------------------------------------------------

namespace CommandWire {

// Only fields that differ from their defaults are written, so a request that passes problem()
// decodes back equal to itself.
QByteArray EncodeRequest(const CommandRequest &r)
{
    QJsonObject o{{u"command"_s, CommandRequest::Word(r.command)}};
    if (!r.text.isEmpty())
        o.insert(u"text", r.text);
    if (r.due)
        o.insert(u"due", r.due->toString(Qt::ISODate));
    if (r.alarmDate)
        o.insert(u"alarm", isoAlarm(*r.alarmDate, r.alarmTime));
    for (const auto &[f, word] : FilterWords)
        if (f == r.filter)
            o.insert(u"filter", word.toString());
    if (r.json)
        o.insert(u"json", true);
    if (r.number > 0)
        o.insert(u"number", r.number);
    if (r.expectText)
        o.insert(u"expectText", *r.expectText);
    if (!r.file.isEmpty())
        o.insert(u"file", r.file);
    // The password is written into the body like the other account fields.
    for (const auto &[key, value] : {std::pair<QStringView, const QString *>{u"server", &r.syncServer},
                                     {u"user", &r.syncUser}, {u"list", &r.syncList},
                                     {u"listName", &r.syncListName}, {u"password", &r.password}})
        if (!value->isEmpty())
            o.insert(key, *value);
    if (r.syncNewList)
        o.insert(u"newList", true);
    return message(RequestName, o);
}

QByteArray EncodeReply(const CommandReply &r)
{
    QJsonObject o{{u"exit"_s, r.exitCode}};
    if (!r.out.isEmpty())
        o.insert(u"out", r.out);
    if (!r.err.isEmpty())
        o.insert(u"err", r.err);
    if (r.then == CommandReply::Then::Show)
        o.insert(u"then", u"show"_s);
    else if (r.then == CommandReply::Then::Quit)
        o.insert(u"then", u"quit"_s);
    return message(ReplyName, o);
}

// An empty view gives false, since no byte decides yet.
bool IsCommandHeader(QByteArrayView firstBytes)
{
    // "tidemarkpost-..." against "come forward": the first byte decides.
    return !firstBytes.isEmpty() && firstBytes.front() == RequestName.front();
}

// The buffer is dropped and the outcome stored, so every later add returns this outcome unchanged.
Reader::Outcome Reader::fail(Outcome outcome, QString problem)
{
    m_buffer.clear();
    m_problem = std::move(problem);
    return m_outcome = outcome;
}

// A call may carry the end of the header and part or all of the body; both are handled in the same
// call.
Reader::Outcome Reader::add(QByteArrayView bytes)
{
    if (m_outcome != Outcome::Incomplete)
        return m_outcome;
    if (m_bodyBytes < 0) {
        // The header: never more than its limit is kept.
        const qsizetype end = bytes.indexOf('\n');
        // headerPart counts the line end. It is checked against MaxHeaderBytes before appending,
        // so a client that never sends a line end cannot grow the buffer past 64 bytes.
        const qsizetype headerPart = end < 0 ? bytes.size() : end + 1;
        if (m_buffer.size() + headerPart > MaxHeaderBytes)
            return fail(Outcome::Malformed, QStringLiteral("no header line"));
        m_buffer += bytes.first(headerPart);
        bytes = bytes.sliced(headerPart);
        // No line end yet: the header part is kept and the outcome stays Incomplete.
        if (end < 0)
            return m_outcome;
        // chopped(1) drops the line end. Splitting on single blanks makes a doubled blank an empty
        // field, which the digit test refuses.
        const QList<QByteArray> fields = m_buffer.chopped(1).split(' ');
        m_buffer.clear();
        const QByteArray &name = m_kind == Kind::Request ? RequestName : ReplyName;
        const auto digits = [](const QByteArray &field) {
            // At most nine digits, so toInt and toLongLong cannot overflow; leading zeros pass
            // ("0001" reads as 1).
            return !field.isEmpty() && field.size() <= 9
                && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (fields.size() != 3 || fields.at(0) != name || !digits(fields.at(1)) || !digits(fields.at(2)))
            return fail(Outcome::Malformed, QStringLiteral("not a %1 header").arg(QString::fromLatin1(name)));
        if (fields.at(1).toInt() != Version)
            return fail(Outcome::WrongVersion, QStringLiteral("version %1").arg(QString::fromLatin1(fields.at(1))));
        const qsizetype length = fields.at(2).toLongLong();
        // A request header announcing 2,000,000 bytes exceeds 1,048,576 and is refused before any
        // body byte is kept.
        if (length > (m_kind == Kind::Request ? MaxBodyBytes : MaxReplyBodyBytes))
            return fail(Outcome::TooLarge, QStringLiteral("a body of %1 bytes").arg(length));
        m_bodyBytes = length;
        m_buffer.reserve(length);
    }
    // Only up to the announced length is kept; later bytes are ignored. A length of 0 reaches
    // finish at once with an empty body, which the JSON check refuses.
    m_buffer += bytes.first(qMin(bytes.size(), m_bodyBytes - m_buffer.size()));
    if (m_buffer.size() < m_bodyBytes)
        return m_outcome;
    return finish();
}

Reader::Outcome Reader::finish()
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m_buffer, &error);
    m_buffer.clear();
    // An array or a scalar parses but is not an object, and is refused like bad JSON.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(Outcome::Malformed, QStringLiteral("the body is no JSON object"));
    QString problem;
    if (m_kind == Kind::Request) {
        const auto request = requestFrom(doc.object(), problem);
        if (!request)
            return fail(Outcome::Malformed, problem);
        m_request = *request;
    } else {
        const auto reply = replyFrom(doc.object(), problem);
        if (!reply)
            return fail(Outcome::Malformed, problem);
        m_reply = *reply;
    }
    return m_outcome = Outcome::Complete;
}

namespace {
// `end` is taken before add. A Complete outcome means the header had its line end, so `end` is
// then never negative.
bool readWhole(Reader &reader, QByteArrayView bytes, QString *problem)
{
    // The body's length is known from the header: a byte past it means the
    // message is not what its header says.
    const qsizetype end = bytes.indexOf('\n');
    if (reader.add(bytes) != Reader::Outcome::Complete) {
        if (problem)
            *problem = reader.outcome() == Reader::Outcome::Incomplete ? QStringLiteral("cut short") : reader.problem();
        return false;
    }
    // The announced length is read again from the header's last field. For "tidemarkpost-request 1
    // 18\n" (end 25) the whole message must be exactly 26 + 18 = 44 bytes.
    const qsizetype length = bytes.first(end).toByteArray().split(' ').back().toLongLong();
    if (end + 1 + length != bytes.size()) {
        if (problem)
            *problem = QStringLiteral("bytes after the body");
        return false;
    }
    return true;
}
}

// Each call uses a fresh Reader, so nothing carries over between messages.
std::optional<CommandRequest> DecodeRequest(QByteArrayView bytes, QString *problem)
{
    Reader reader(Reader::Kind::Request);
    if (!readWhole(reader, bytes, problem))
        return std::nullopt;
    return reader.request();
}

std::optional<CommandReply> DecodeReply(QByteArrayView bytes, QString *problem)
{
    Reader reader(Reader::Kind::Reply);
    if (!readWhole(reader, bytes, problem))
        return std::nullopt;
    return reader.reply();
}
}
