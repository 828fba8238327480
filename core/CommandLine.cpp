#include "core/CommandLine.h"
#include "core/CalDavClient.h"
#include "platform/DateTexts.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskText.h"
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace CommandLine {
namespace {
using Command = CommandRequest::Command;
using Filter = CommandRequest::Filter;

// The options of Qt's application objects. A restart by the session manager
// or a start by hand with Qt's own options must still open the window.
bool isQtOption(QString word)
{
    static const QStringList options{
        u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s, u"qwindowgeometry"_s,
        u"qwindowicon"_s, u"qwindowtitle"_s, u"reverse"_s, u"session"_s, u"display"_s, u"geometry"_s, u"style"_s,
        u"stylesheet"_s, u"widgetcount"_s, u"name"_s, u"title"_s, u"visual"_s, u"ncols"_s, u"cmap"_s, u"nograb"_s,
        u"dograb"_s, u"sync"_s, u"fontengine"_s, u"qmljsdebugger"_s};
    if (!word.startsWith(u'-') || word == u"--"_s)
        return false;
    word.remove(0, word.startsWith(u"--"_s) ? 2 : 1);
    return options.contains(word.section(u'=', 0, 0));
}

const QRegularExpression &isoDateShape()
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return shape;
}

// A date: ISO 8601, else the regional forms. A text shaped like an ISO date
// is that or nothing: "2026-02-30" must not turn into another day.
std::optional<QDate> readDate(const QString &text)
{
    const QString t = text.trimmed();
    if (isoDateShape().match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, u"yyyy-MM-dd");
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    if (t.isEmpty())
        return std::nullopt;
    return DateTexts::ReadDate(t);
}

std::optional<QTime> readIsoTime(const QString &t)
{
    static const QRegularExpression shape(u"^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"_s);
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<QTime> readTime(const QString &text)
{
    const QString t = text.trimmed();
    if (const auto iso = readIsoTime(t))
        return iso;
    if (t.isEmpty())
        return std::nullopt;
    return DateTexts::ReadTime(t);
}

struct Alarm {
    QDate date;
    QTime time;
    bool operator==(const Alarm &) const = default;
};

std::optional<Alarm> readAlarm(const QString &text, const QDateTime &now)
{
    const QString t = text.trimmed();
    if (t.size() > 10 && t.at(10) == u'T') {
        const auto date = readDate(t.left(10));
        const auto time = readIsoTime(t.mid(11));
        if (date && time && isoDateShape().match(t.left(10)).hasMatch())
            return Alarm{*date, *time};
        return std::nullopt;
    }
    if (!readDate(t)) {
        if (const auto time = readTime(t)) {
            // The next time the clock shows it, today's counted while it is
            // still to come.
            const QDate today = now.date();
            const bool past = DateTexts::LocalMoment(today, *time) < now;
            return Alarm{past ? today.addDays(1) : today, *time};
        }
    }
    // A date and a time: any blank may be the gap between them, and the
    // text counts only when one alarm comes out.
    std::optional<Alarm> found;
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (!t.at(i).isSpace() || t.at(i - 1).isSpace())
            continue;
        const auto date = readDate(t.left(i));
        const auto time = date ? readTime(t.mid(i)) : std::nullopt;
        if (!time)
            continue;
        const Alarm alarm{*date, *time};
        if (found && !(*found == alarm))
            return std::nullopt;
        found = alarm;
    }
    return found;
}

// "--alarm 2026-12-20 17:00": the date and the time as two words become one
// value, when the first reads as a date alone and the second as a time.
void joinAlarmWords(QStringList &args)
{
    const auto joinable = [](const QString &date, const QString &time) {
        return readDate(date) && !readTime(date) && readTime(time) && !readDate(time);
    };
    for (qsizetype i = 0; i + 1 < args.size() && args.at(i) != u"--"_s; ++i) {
        if (args.at(i) == u"--alarm"_s && i + 2 < args.size() && args.at(i + 2) != u"--"_s
            && joinable(args.at(i + 1), args.at(i + 2))) {
            args[i + 1] += u' ' + args.takeAt(i + 2);
        } else if (args.at(i).startsWith(u"--alarm="_s) && args.at(i + 1) != u"--"_s
                   && joinable(args.at(i).mid(8), args.at(i + 1))) {
            args[i] += u' ' + args.takeAt(i + 1);
        }
    }
}

QString quoted(const QString &value) { return u'"' + value + u'"'; }

QString optionName(const QString &name) { return (name.size() == 1 ? u"-"_s : u"--"_s) + name; }

const QDate ExampleDate(2026, 12, 20);
const QTime ExampleTime(17, 0);

// The help's column of commands and options.
constexpr int SyntaxWidth = 22;
QString helpLine(const QString &syntax, const QString &what)
{
    return u"  "_s + syntax.leftJustified(SyntaxWidth - 1) + u' ' + what + u'\n';
}
}

QString DateForms()
{
    QStringList forms{ExampleDate.toString(Qt::ISODate)};
    const QString regional = DateTexts::DateToStr(ExampleDate);
    if (!forms.contains(regional))
        forms << regional;
    return forms.join(u", "_s);
}

QString AlarmForms()
{
    const QString iso = ExampleDate.toString(Qt::ISODate);
    const QString time = ExampleTime.toString(u"HH:mm");
    QStringList forms{iso + u' ' + time, iso + u'T' + time, time};
    const QString regional = DateTexts::DateToStr(ExampleDate) + u' ' + DateTexts::TimeToStr(ExampleTime);
    if (!forms.contains(regional))
        forms << regional;
    return forms.join(u", "_s);
}

QStringList Arguments(int argc, const char *const *argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << TextCodec::decode(QByteArray(argv[i]));
    return args;
}

Result Parse(const QStringList &arguments, const QDateTime &now, const TextLookup &text)
{
    const QString program = arguments.isEmpty() ? u"tidemarkpost"_s : QFileInfo(arguments.first()).fileName();
    QStringList args = arguments.mid(1);
    if (args.isEmpty() || isQtOption(args.first()))
        return {};

    const auto usage = [&](const QString &message) {
        return Result{{}, ExitCode::Usage, message + u' ' + text(TextId::CmdSeeHelp).arg(program)};
    };
    const auto bad = [](const QString &message) { return Result{{}, ExitCode::BadValue, message}; };

    // A password in an argument is seen by every user of the machine (ps,
    // /proc) and kept in the shell's history: it is refused before anything
    // else, and its value is never repeated.
    for (const QString &arg : std::as_const(args)) {
        if (arg == u"--"_s)
            break;
        if (arg == u"--password"_s || arg.startsWith(u"--password="_s))
            return usage(text(TextId::CmdSyncPasswordArgument));
    }

    joinAlarmWords(args);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s}), version(QStringList{u"v"_s, u"version"_s});
    const QCommandLineOption due(u"due"_s, QString(), u"DATE"_s), alarm(u"alarm"_s, QString(), u"DATE TIME"_s);
    const QCommandLineOption json(u"json"_s), open(u"open"_s), done(u"done"_s), overdue(u"overdue"_s),
        today(u"today"_s);
    const QCommandLineOption expect(u"text"_s, QString(), u"T"_s);
    const QCommandLineOption user(u"user"_s, QString(), u"NAME"_s), listName(u"list"_s, QString(), u"NAME"_s),
        newList(u"new-list"_s, QString(), u"NAME"_s);
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions({help, version, due, alarm, json, open, done, overdue, today, expect, user, listName, newList});
    if (!parser.parse(QStringList{program} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usage(text(TextId::CmdUnknownOption).arg(optionName(unknown.first())));
        // Only a value-taking option at the end (before any "--") leaves the
        // parser short of a value.
        const qsizetype end = args.contains(u"--"_s) ? args.indexOf(u"--"_s) : args.size();
        return usage(text(TextId::CmdMissingValue).arg(args.at(end - 1)));
    }
    if (parser.isSet(help))
        return {{CommandRequest::Command::Help}};
    if (parser.isSet(version))
        return {{CommandRequest::Command::Version}};

    const QStringList names = parser.optionNames();
    for (const QString &name : names)
        if (names.count(name) > 1)
            return usage(text(TextId::CmdOptionTwice).arg(optionName(name)));

    QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return names.isEmpty() ? Result{} : usage(text(TextId::CmdNoCommand));
    // "sync" and what to do with it are one command.
    if (words.first() == u"sync"_s) {
        if (words.size() < 2)
            return usage(text(TextId::CmdSyncMissingAction));
        words.replace(0, words.first() + u' ' + words.takeAt(1));
    }
    const std::optional<Command> command = CommandRequest::FromWord(words.first());
    if (!command)
        return usage(text(TextId::CmdUnknownCommand).arg(quoted(words.first())));

    // Each option goes with its commands only.
    const auto takes = [c = *command](const QString &name) {
        if (name == u"due"_s || name == u"alarm"_s)
            return c == Command::Add;
        if (name == u"text"_s)
            return c == Command::Done || c == Command::Undone || c == Command::Delete;
        if (name == u"user"_s || name == u"list"_s || name == u"new-list"_s)
            return c == Command::SyncSetup;
        return c == Command::List;
    };
    for (const QString &name : names)
        if (!takes(name))
            return usage(text(TextId::CmdOptionNotFor).arg(optionName(name), words.first()));

    CommandRequest r;
    r.command = *command;
    switch (r.command) {
    case Command::Add: {
        if (words.size() < 2)
            return usage(text(TextId::CmdMissingText));
        r.text = TaskText::fromEditor(TaskText::toEditor(TaskText::trimmed(words.mid(1).join(u' '))));
        if (r.text.isEmpty())
            return bad(text(TextId::CmdEmptyText));
        if (const qsizetype bytes = TextCodec::encode(r.text).size(); bytes > TaskFile::MaxTextBytes)
            return bad(text(TextId::CmdTextTooLong).arg(bytes).arg(TaskFile::MaxTextBytes));
        if (parser.isSet(due)) {
            r.due = readDate(parser.value(due));
            if (!r.due)
                return bad(text(TextId::CmdBadDate).arg(quoted(parser.value(due)), DateForms()));
        }
        if (parser.isSet(alarm)) {
            const auto a = readAlarm(parser.value(alarm), now);
            if (!a)
                return bad(text(TextId::CmdBadAlarm).arg(quoted(parser.value(alarm)), AlarmForms()));
            r.alarmDate = a->date;
            r.alarmTime = a->time;
        }
        break;
    }
    case Command::List: {
        if (words.size() > 1)
            return usage(text(TextId::CmdExtraArgument).arg(quoted(words.at(1))));
        const std::array<std::pair<const QCommandLineOption *, Filter>, 4> filters{
            {{&open, Filter::Open}, {&done, Filter::Done}, {&overdue, Filter::Overdue}, {&today, Filter::Today}}};
        for (const auto &[option, filter] : filters) {
            if (!parser.isSet(*option))
                continue;
            if (r.filter != Filter::All)
                return usage(text(TextId::CmdOneFilter));
            r.filter = filter;
        }
        r.json = parser.isSet(json);
        break;
    }
    case Command::Done:
    case Command::Undone:
    case Command::Delete: {
        if (words.size() < 2)
            return usage(text(TextId::CmdMissingNumber));
        if (words.size() > 2)
            return usage(text(TextId::CmdExtraArgument).arg(quoted(words.at(2))));
        const QString &n = words.at(1);
        bool ok = !n.isEmpty() && std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        r.number = ok ? n.toInt(&ok) : 0;
        if (!ok || r.number < 1)
            return bad(text(TextId::CmdBadNumber).arg(quoted(n)));
        if (parser.isSet(expect)) {
            r.expectText = parser.value(expect);
            if (const qsizetype bytes = TextCodec::encode(*r.expectText).size(); bytes > TaskFile::MaxTextBytes)
                return bad(text(TextId::CmdTextTooLong).arg(bytes).arg(TaskFile::MaxTextBytes));
        }
        break;
    }
    case Command::Export:
    case Command::Import:
        if (words.size() < 2)
            return usage(text(TextId::CmdMissingFile));
        if (words.size() > 2)
            return usage(text(TextId::CmdExtraArgument).arg(quoted(words.at(2))));
        // Resolved here, in the folder the command is given in: the running
        // copy works in another.
        r.file = r.command == Command::Export && words.at(1) == u"-"_s ? words.at(1)
                                                                        : QFileInfo(words.at(1)).absoluteFilePath();
        break;
    case Command::SyncSetup: {
        // "https://user:password@host/" is a password in an argument too;
        // it would also end up in the settings file with the address.
        for (const QString &word : std::as_const(words))
            if (!QUrl(word).password().isEmpty())
                return usage(text(TextId::CmdSyncPasswordArgument));
        if (words.size() < 2)
            return usage(text(TextId::CmdSyncMissingServer));
        if (words.size() > 2)
            return usage(text(TextId::CmdExtraArgument).arg(quoted(words.at(2))));
        if (!parser.isSet(user))
            return usage(text(TextId::CmdSyncMissingUser));
        if (parser.isSet(listName) && parser.isSet(newList))
            return usage(text(TextId::CmdSyncListOrNew));
        const QString &address = words.at(1);
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s))
            return bad(text(TextId::CmdSyncBadServer).arg(quoted(address)));
        if (scheme == u"http"_s && !CalDavClient::isLoopback(url))
            return bad(text(TextId::CmdSyncInsecure).arg(quoted(address)));
        r.syncServer = address;
        r.syncUser = parser.value(user);
        if (r.syncUser.isEmpty())
            return bad(text(TextId::CmdSyncMissingUser));
        r.syncNewList = parser.isSet(newList);
        r.syncListName = parser.value(r.syncNewList ? newList : listName);
        if ((parser.isSet(listName) || r.syncNewList) && r.syncListName.trimmed().isEmpty())
            return bad(text(TextId::CmdSyncEmptyListName));
        break;
    }
    case Command::SyncNow:
    case Command::SyncStatus:
    case Command::SyncOff:
    case Command::Show:
    case Command::Quit:
        if (words.size() > 1)
            return usage(text(TextId::CmdExtraArgument).arg(quoted(words.at(1))));
        break;
    case Command::None:
    case Command::Help:
    case Command::Version:
        break;
    }
    return {r};
}

QString HelpText(const QString &program, const TextLookup &text)
{
    QString out = text(TextId::CmdHelpUsage).arg(program) + u'\n' + text(TextId::CmdHelpNoCommand) + u"\n\n"_s;
    out += text(TextId::CmdHelpCommands) + u'\n';
    out += helpLine(u"add TEXT..."_s, text(TextId::CmdHelpAdd));
    out += helpLine(u"list"_s, text(TextId::CmdHelpList));
    out += helpLine(u"done N"_s, text(TextId::CmdHelpDone));
    out += helpLine(u"undone N"_s, text(TextId::CmdHelpUndone));
    out += helpLine(u"delete N"_s, text(TextId::CmdHelpDelete));
    out += helpLine(u"show"_s, text(TextId::CmdHelpShow));
    out += helpLine(u"quit"_s, text(TextId::CmdHelpQuit));
    out += helpLine(u"export FILE|-"_s, text(TextId::CmdHelpExport));
    out += helpLine(u"import FILE"_s, text(TextId::CmdHelpImport));
    out += helpLine(u"sync setup URL"_s, text(TextId::CmdHelpSyncSetup));
    out += helpLine(u"sync now"_s, text(TextId::CmdHelpSyncNow));
    out += helpLine(u"sync status"_s, text(TextId::CmdHelpSyncStatus));
    out += helpLine(u"sync off"_s, text(TextId::CmdHelpSyncOff));
    out += u'\n' + text(TextId::CmdHelpOptions) + u'\n';
    out += helpLine(u"--due DATE"_s, text(TextId::CmdHelpDue));
    out += helpLine(u"--alarm DATE TIME"_s, text(TextId::CmdHelpAlarm));
    out += helpLine(u"--json"_s, text(TextId::CmdHelpJson));
    out += helpLine(u"--open"_s, text(TextId::CmdHelpOpen));
    out += helpLine(u"--done"_s, text(TextId::CmdHelpDoneFilter));
    out += helpLine(u"--overdue"_s, text(TextId::CmdHelpOverdue));
    out += helpLine(u"--today"_s, text(TextId::CmdHelpToday));
    out += helpLine(u"--text T"_s, text(TextId::CmdHelpText));
    out += helpLine(u"--user NAME"_s, text(TextId::CmdHelpSyncUser));
    out += helpLine(u"--list NAME"_s, text(TextId::CmdHelpSyncList));
    out += helpLine(u"--new-list NAME"_s, text(TextId::CmdHelpSyncNewList));
    out += helpLine(u"-h, --help"_s, text(TextId::CmdHelpHelp));
    out += helpLine(u"-v, --version"_s, text(TextId::CmdHelpVersion));
    out += u'\n' + text(TextId::CmdHelpDates).arg(DateForms(), AlarmForms()) + u'\n';
    out += text(TextId::CmdHelpListLine) + u'\n';
    out += text(TextId::CmdHelpExitCodes) + u' ' + text(TextId::CmdHelpSyncExitCode) + u'\n';
    out += text(TextId::CmdHelpSyncPassword) + u'\n';
    return out;
}

std::unique_ptr<LanguageTexts> Texts(const QString &folder)
{
    const IniFile ini(folder + SettingsFile::FileName);
    return std::make_unique<LanguageTexts>(Language::FilePath(SettingsFile::ReadSettingsSection(ini).Language));
}
}
