#pragma once
// A command from the command line as one value, and its bytes on the wire.
//
// The command line (CommandLine::Parse) makes a CommandRequest; a later copy
// sends it to the running copy over the single-copy socket, which applies it
// (CommandApply::Apply) and sends a CommandReply back; with no copy running
// the command is applied to the files directly. Every relative value (the
// "17:00" of an alarm) is resolved by the parser, so a request means the same
// wherever and whenever it is applied.
//
// On the wire a request is a header line and a JSON body:
//
//     tidemarkpost-request 1 <length>\n
//     <length> bytes: one JSON object, UTF-8
//
// and a reply likewise, headed "tidemarkpost-reply 1 <length>". The number
// after the name is the version of the body; a reader refuses any other. The
// header starts with a name that no request of the old one-line protocol
// ("come forward\n", InstanceRequestReader) starts with, so a reader tells
// them apart from the first bytes (IsCommandHeader). Request body, every key
// optional but "command":
//
//     {"command": "add" | "list" | "done" | "undone" | "delete" | "show" | "quit" | "export" | "import"
//                 | "sync setup" | "sync now" | "sync status" | "sync off",
//      "text": string,            add: the task text as stored
//      "due": "2026-12-20",       add
//      "alarm": "2026-12-20T17:00:00",   add: local date and clock time, unresolved
//      "filter": "open" | "done" | "overdue" | "today",   list
//      "json": true,              list
//      "number": 3,               done, undone, delete (1-based)
//      "expectText": string,      done, undone, delete: the --text guard
//      "file": string,            export, import: the absolute path, or "-" (export)
//      "server": string,          sync setup: the server's address as given
//      "user": string,            sync setup
//      "list": string,            sync setup: the task list's address, once found
//      "listName": string,        sync setup: its display name (--list / --new-list)
//      "newList": true,           sync setup: --new-list (made before it is sent)
//      "password": string}        sync setup: as read from standard input
//
// A request that carries a password is never logged nor echoed in a reply.
// Reply body: {"exit": 0..5, "out": string, "err": string, "then": "show" |
// "quit" | absent}. "out" goes to standard output as UTF-8 exactly as it
// stands; "err" is a message for standard error, without its line end.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The exit codes of a command, as the process ends with them.
namespace ExitCode {
inline constexpr int Done = 0;
inline constexpr int Usage = 1;      // not a command line we understand
inline constexpr int BadValue = 2;   // a date, number or text we cannot take
inline constexpr int NotFound = 3;   // no task with that number, or not the text --text names
inline constexpr int FileError = 4;  // a file could not be read or written
inline constexpr int SyncFailed = 5; // sync: not set up, or the server or the keyring failed
}

struct CommandRequest {
    enum class Command {
        None,      // no arguments: the program starts with its window
        Help,      // --help: print CommandLine::HelpText and end
        Version,   // --version: print the version record's text and end
        Add, List, Done, Undone, Delete,
        Show,      // the running copy comes forward
        Quit,      // the running copy ends, writing its files as at logout
        Export,    // the list as an .ics file, or on standard output
        Import,    // an .ics file into the list
        // The sync with a calendar server: its account set up (found, and
        // the password kept), one run now, where it stands, and off.
        SyncSetup, SyncNow, SyncStatus, SyncOff,
    };
    enum class Filter { All, Open, Done, Overdue, Today };

    Command command = Command::None;
    // Add: the task text in its stored form (trimmed, line breaks CR LF),
    // never empty and at most TaskFile::MaxTextBytes once encoded.
    QString text;
    // Add: the due date; the alarm's date and clock time as given (a time
    // the clocks skip is resolved as the editor does, when stored).
    std::optional<QDate> due;
    std::optional<QDate> alarmDate;
    QTime alarmTime;
    // List.
    Filter filter = Filter::All;
    bool json = false;
    // Done, Undone, Delete: the task's 1-based place in the list's order.
    int number = 0;
    // Done, Undone, Delete: refuse unless the task's text, line breaks as
    // "\n" (as `list --json` gives it), is exactly this.
    std::optional<QString> expectText;
    // Export, Import: the .ics file's absolute path (resolved where the
    // command was given); Export also takes "-", standard output.
    QString file;
    // SyncSetup: the server's address and user as given; the task list to
    // take by its display name, or to make with that name (syncNewList).
    // Once found on the server, syncList is its address and syncListName
    // the name the server gives it. The password comes from standard input,
    // never from an argument.
    QString syncServer;
    QString syncUser;
    QString syncList;
    QString syncListName;
    bool syncNewList = false;
    QString password;

    bool operator==(const CommandRequest &) const = default;

    // What makes the request one the command line could not have given (a
    // field its command does not take, an empty or too long text, a number
    // below 1, an alarm without its time), said for the error log; empty for
    // a request that can be applied.
    QString problem() const;
    // Whether a command goes to the running copy (or the files): every
    // command but None, Help and Version.
    bool isForTasks() const;
    // Whether it is one of the sync commands.
    bool isSync() const;
    // The command's word on the command line and on the wire ("add", "sync
    // now"); empty for None, Help and Version.
    static QString Word(Command command);
    static std::optional<Command> FromWord(const QString &word);
};

// What applying a command gives: the exit code, what to print, and what the
// running copy must do once it has answered.
struct CommandReply {
    enum class Then {
        Nothing,
        Show,   // bring the main window forward
        Quit,   // end as at logout: the files written, no question asked
    };
    int exitCode = ExitCode::Done;
    QString out;   // for standard output, each line ended
    QString err;   // for standard error, one message without its line end
    Then then = Then::Nothing;

    bool operator==(const CommandReply &) const = default;

    static CommandReply Error(int exitCode, const QString &message) { return {exitCode, {}, message, Then::Nothing}; }
};

namespace CommandWire {
// No body is longer: a 65,535-byte text of control characters, each escaped
// as six bytes, fits with room to spare. A header announcing more is refused
// before anything of the body is read.
inline constexpr qsizetype MaxBodyBytes = 1024 * 1024;
// A reply may be much longer: `list` of a full list runs to megabytes. It
// comes from a running copy of our own user, so the limit only keeps a
// broken one from making the command read without end.
inline constexpr qsizetype MaxReplyBodyBytes = 256 * 1024 * 1024;
// No header line is longer, its line end included.
inline constexpr qsizetype MaxHeaderBytes = 64;
inline constexpr int Version = 1;

QByteArray EncodeRequest(const CommandRequest &request);
QByteArray EncodeReply(const CommandReply &reply);

// Whether the bytes a client sent so far begin a command request or reply
// rather than a one-line request of the old protocol. Decided on as few
// bytes as the two differ in (the first byte, today); false for fewer.
bool IsCommandHeader(QByteArrayView firstBytes);

// Reads a request or a reply from bytes that arrive in pieces of any size.
// Once the outcome is no longer Incomplete it stays as it is, whatever
// follows; bytes after the body are ignored (the writer sends one message).
class Reader {
public:
    enum class Kind { Request, Reply };
    enum class Outcome {
        Incomplete,   // more bytes are needed
        Complete,     // request() / reply() holds the message
        Malformed,    // not a message of this protocol: drop the client
        TooLarge,     // the header announces more than MaxBodyBytes (a reply: MaxReplyBodyBytes): drop the client
        WrongVersion, // a version this reader does not know: answer so, then drop
    };
    explicit Reader(Kind kind) : m_kind(kind) {}
    Outcome add(QByteArrayView bytes);
    Outcome outcome() const { return m_outcome; }
    // What was wrong, for the error log; empty while Incomplete or Complete.
    const QString &problem() const { return m_problem; }
    const CommandRequest &request() const { return m_request; }
    const CommandReply &reply() const { return m_reply; }

private:
    Outcome fail(Outcome outcome, QString problem);
    Outcome finish();

    Kind m_kind;
    Outcome m_outcome = Outcome::Incomplete;
    QByteArray m_buffer;
    qsizetype m_bodyBytes = -1;   // known once the header has ended
    QString m_problem;
    CommandRequest m_request;
    CommandReply m_reply;
};

// One-shot forms of the reader for a whole message; nothing when it is not
// exactly one well-formed message (a trailing byte is refused too). `problem`,
// when given, gets what was wrong.
std::optional<CommandRequest> DecodeRequest(QByteArrayView bytes, QString *problem = nullptr);
std::optional<CommandReply> DecodeReply(QByteArrayView bytes, QString *problem = nullptr);
}
