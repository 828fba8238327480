#include "core/CommandApply.h"
#include "core/CommandLine.h"
#include "core/Organizer.h"
#include "platform/Errors.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskText.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace CommandApply {
namespace {
using Command = CommandRequest::Command;
using Filter = CommandRequest::Filter;
using RowSpeech::DueState;

QString alarmText(const QDateTime &moment)
{
    const QTime t = moment.time();
    return moment.date().toString(Qt::ISODate) + u' ' + t.toString(t.second() ? u"HH:mm:ss" : u"HH:mm");
}

// JSON's string: quotes, backslashes and control characters escaped, the
// rest as it is (the output is UTF-8).
QString jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += u"\\\""_s; break;
        case u'\\': out += u"\\\\"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        case u'\t': out += u"\\t"_s; break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

bool takes(Filter filter, const TaskRow &row, DueState state)
{
    switch (filter) {
    case Filter::All: return true;
    case Filter::Open: return !row.Checked;
    case Filter::Done: return row.Checked;
    case Filter::Overdue: return state == DueState::Overdue;
    case Filter::Today: return state == DueState::Today;
    }
    return false;
}

QString list(const TaskModel &tasks, const CommandRequest &request, const QDate &today)
{
    QList<int> rows;
    for (int i = 0; i < tasks.count(); ++i)
        if (takes(request.filter, tasks.row(i), tasks.look(i, today).due))
            rows << i;
    if (request.json)
        return JsonList(tasks, rows, today);
    QString out;
    for (int i : rows)
        out += ListLine(tasks, i);
    return out;
}

// Why a file could not be read or written, as well as can be told after
// the fact: the system's word for opening it, another program's lock, or
// the error the failing call left.
QString whyNot(const QString &path, bool writing, int callErrno, const TextLookup &text)
{
    const QFileInfo info(path);
    if (info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        if (!FileLock(path, FileLock::OpenExisting).locked())
            return text(TextId::CmdFileHeld);
        if (writing && !info.isWritable())
            return qt_error_string(EACCES);
    }
    if (writing && !QFileInfo(info.absolutePath()).isWritable())
        return qt_error_string(EACCES);
    return qt_error_string(callErrno);
}
}

QString Escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        case u'\t': out += u"\\t"_s; break;
        default: out += c;
        }
    }
    return out;
}

QString ListLine(const TaskModel &tasks, int i)
{
    const TaskRow &row = tasks.row(i);
    QString due = u"-"_s;
    if (!RowTexts::DueText(row).isEmpty()) {
        const auto date = RowTexts::DueDate(row);
        due = date ? date->toString(Qt::ISODate) : Escaped(RowTexts::DueText(row));
    }
    QString alarm = u"-"_s;
    if (RowTexts::HasAlarm(row)) {
        const auto moment = RowTexts::ReadAlarmMoment(row);
        alarm = moment ? alarmText(*moment) : Escaped(RowTexts::AlarmDateText(row) + u' ' + RowTexts::AlarmTimeText(row));
    }
    return QString::number(i + 1) + u'\t' + (row.Checked ? u"[x]"_s : u"[ ]"_s) + u'\t' + due + u'\t' + alarm + u'\t'
        + Escaped(TaskText::toEditor(RowTexts::Text(row))) + u'\n';
}

QString JsonList(const TaskModel &tasks, const QList<int> &rows, const QDate &today)
{
    QString out = u"["_s;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const int i = rows.at(k);
        const TaskRow &row = tasks.row(i);
        const auto due = RowTexts::DueDate(row);
        const auto alarm = RowTexts::HasAlarm(row) ? RowTexts::ReadAlarmMoment(row) : std::nullopt;
        const char16_t *state = u"none";
        switch (tasks.look(i, today).due) {
        case DueState::None: state = u"none"; break;
        case DueState::Overdue: state = u"overdue"; break;
        case DueState::Today: state = u"today"; break;
        case DueState::Later: state = u"later"; break;
        }
        out += k ? u",\n "_s : u"\n "_s;
        out += u"{\"number\": %1, \"text\": %2, \"done\": %3, \"due\": %4, \"alarm\": %5, \"state\": \"%6\"}"_s.arg(
            QString::number(i + 1), jsonString(TaskText::toEditor(RowTexts::Text(row))),
            row.Checked ? u"true"_s : u"false"_s, due ? jsonString(due->toString(Qt::ISODate)) : u"null"_s,
            alarm ? jsonString(alarm->toString(u"yyyy-MM-dd'T'HH:mm:ss")) : u"null"_s, QString::fromUtf16(state));
    }
    out += rows.isEmpty() ? u"]\n"_s : u"\n]\n"_s;
    return out;
}

CommandReply Apply(Organizer &core, const CommandRequest &request, const QDateTime &now, const TextLookup &text)
{
    const TaskInput input{request.text, request.due, request.alarmDate, request.alarmTime};
    // What the data file cannot hold is a bad value, as the editor refuses it.
    if (request.command == Command::Add) {
        switch (core.Fits(input, true)) {
        case Organizer::Refusal::TooManyTasks:
            return CommandReply::Error(ExitCode::BadValue, text(TextId::CmdTooManyTasks).arg(TaskFile::MaxRows));
        case Organizer::Refusal::TooLong:
            return CommandReply::Error(ExitCode::BadValue, text(TextId::CmdTextTooLong)
                                                               .arg(TextCodec::encode(input.text).size())
                                                               .arg(TaskFile::MaxTextBytes));
        case Organizer::Refusal::None:
            break;
        }
    }
    if (const QString problem = request.problem(); !problem.isEmpty())
        return CommandReply::Error(ExitCode::Usage, text(TextId::CmdBadRequest).arg(problem));
    TaskModel &tasks = core.Tasks();
    const QDate today = now.date();
    CommandReply reply;
    switch (request.command) {
    case Command::Add: {
        const TaskId id = core.AddTask(input);
        reply.out = ListLine(tasks, tasks.indexOf(id));
        break;
    }
    case Command::List:
        reply.out = list(tasks, request, today);
        break;
    case Command::Done:
    case Command::Undone:
    case Command::Delete: {
        if (request.number > tasks.count())
            return CommandReply::Error(ExitCode::NotFound,
                                       text(TextId::CmdNoSuchTask).arg(request.number).arg(tasks.count()));
        const int i = request.number - 1;
        const QString taskText = TaskText::toEditor(RowTexts::Text(tasks.row(i)));
        if (request.expectText && *request.expectText != taskText)
            return CommandReply::Error(ExitCode::NotFound,
                                       text(TextId::CmdTextMismatch).arg(request.number).arg(Escaped(taskText)));
        const TaskId id = tasks.id(i);
        if (request.command == Command::Delete) {
            reply.out = ListLine(tasks, i);
            core.DeleteTask(id);
        } else {
            core.SetDone(id, request.command == Command::Done);
            reply.out = ListLine(tasks, tasks.indexOf(id));
        }
        break;
    }
    case Command::Export:
        if (request.file == u"-"_s) {
            reply.out = QString::fromUtf8(core.CalendarText());
            break;
        }
        try {
            core.ExportTasks(request.file);
        } catch (const Exception &e) {
            return CommandReply::Error(ExitCode::FileError, text(TextId::CmdCannotWrite).arg(request.file, e.message()));
        }
        break;
    case Command::Import: {
        Organizer::ImportCounts counts;
        try {
            counts = core.ImportTasks(request.file);
        } catch (const ECalendarError &e) {
            return CommandReply::Error(ExitCode::BadValue, e.message());
        } catch (const Exception &e) {
            return CommandReply::Error(ExitCode::FileError, text(TextId::CmdCannotRead).arg(request.file, e.message()));
        }
        if (counts.tooMany)
            return CommandReply::Error(ExitCode::BadValue, text(TextId::ImportTooMany)
                                                               .arg(request.file, QString::number(TaskFile::MaxRows)));
        reply.out = text(TextId::ImportDone).arg(request.file, QString::number(counts.added),
                                                 QString::number(counts.updated), QString::number(counts.skipped))
            + u'\n';
        break;
    }
    case Command::Show:
        reply.then = CommandReply::Then::Show;
        break;
    case Command::Quit:
        reply.then = CommandReply::Then::Quit;
        break;
    case Command::SyncSetup:
    case Command::SyncNow:
    case Command::SyncStatus:
    case Command::SyncOff:
        // Their work is the sync's, which the core object alone cannot do.
        return CommandReply::Error(ExitCode::Usage, text(TextId::CmdBadRequest).arg(u"not a command for the tasks"_s));
    case Command::None:
    case Command::Help:
    case Command::Version:
        break;   // refused above
    }
    return reply;
}

std::optional<CommandReply> LoadFiles(Organizer &core, const TextLookup &text)
{
    // Nothing rings in this process: an add need not schedule every alarm.
    core.KeepNoSchedule();
    core.ReadSettings(IniFile(core.SettingsFilePath()));
    const QString dataFile = QFileInfo(core.DataFilePath()).absoluteFilePath();
    try {
        switch (core.LoadTasks()) {
        case TaskFile::LoadResult::NoFile:
        case TaskFile::LoadResult::Loaded:
            break;
        case TaskFile::LoadResult::NotADataFile:
            return CommandReply::Error(ExitCode::FileError,
                                       text(TextId::CmdCannotRead).arg(dataFile, text(TextId::CmdNotADataFile)));
        case TaskFile::LoadResult::Damaged:
            return CommandReply::Error(ExitCode::FileError,
                                       text(TextId::CmdCannotRead).arg(dataFile, text(TextId::CmdFileDamaged)));
        }
    } catch (const Exception &) {
        const int callErrno = errno;
        return CommandReply::Error(ExitCode::FileError,
                                   text(TextId::CmdCannotRead).arg(dataFile, whyNot(dataFile, false, callErrno, text)));
    }
    core.SortRows();
    return std::nullopt;
}

std::optional<CommandReply> SaveFiles(Organizer &core, const TextLookup &text)
{
    const QString dataFile = QFileInfo(core.DataFilePath()).absoluteFilePath();
    try {
        core.SaveTasks();
    } catch (const Exception &) {
        const int callErrno = errno;
        return CommandReply::Error(ExitCode::FileError,
                                   text(TextId::CmdCannotWrite).arg(dataFile, whyNot(dataFile, true, callErrno, text)));
    }
    return std::nullopt;
}

CommandReply ApplyToFiles(const QString &folder, const CommandRequest &request, const QDateTime &now)
{
    const std::unique_ptr<LanguageTexts> language = CommandLine::Texts(folder);
    const TextLookup text = language->lookup();
    Organizer core(folder);
    if (auto failed = LoadFiles(core, text))
        return *failed;
    const quint64 before = core.Tasks().revision();
    CommandReply reply = Apply(core, request, now, text);
    if (core.Tasks().revision() == before)
        return reply;
    if (auto failed = SaveFiles(core, text))
        return *failed;
    return reply;
}
}
