#pragma once
// Carrying out a command of the command line on the core object, by the
// running copy (a request from the socket) or on the files when none runs;
// what it gives is the reply the command's process prints and ends with.
//
// What each command does (exit codes: ExitCode):
// - add: through Organizer::AddTask, exactly as the editor's OK stores a new
//   task (the same date and time texts, the same daylight-saving rule, the
//   same bell); refused with BadValue when Organizer::Fits refuses it (the
//   list full, the text too long). Prints the new task's list line.
// - list: the tasks in the list's order, those the filter takes: one line
//   each (ListLine), or with json one JSON array (JsonList).
// - done N, undone N, delete N: the task at place N of the list's order
//   (1-based, as `list` numbers it); NotFound when there is none or --text
//   names another text. done and undone print the task's line as it is
//   then, delete the line it had.
// - show, quit: nothing changes here; the reply's `then` tells the running
//   copy what to do once it has answered.
// - the sync commands are SyncCommand's: refused here with Usage.
//
// The list line, one per task, fields separated by a tab:
//
//     <number>\t<done>\t<due>\t<alarm>\t<text>\n
//
//     number   the task's place in the list's order, from 1
//     done     "[x]" for a task done, "[ ]" for one not done
//     due      "2026-12-20"; "-" for none
//     alarm    "2026-12-20 17:00" (":SS" added when the seconds are not 0);
//              "-" for none
//     text     the task's text with "\" written "\\", a line break "\n", a
//              tab "\t" and a carriage return alone "\r"
//
// A due date or alarm whose stored text does not read (the list shows it
// uncoloured) is printed as its stored text, escaped as the task's text is;
// in JSON it is null. JSON: an array of objects, keys in this order:
// "number" (a number), "text" (the text, line breaks "\n"), "done" (true or
// false), "due" ("2026-12-20" or null), "alarm" ("2026-12-20T17:00:00" or
// null), "state" ("overdue", "today", "later" or "none": how the list colours
// the task, a done task "none"), then a line end.
#include "core/CommandRequest.h"
#include "i18n/Texts.h"
#include <QDateTime>

class Organizer;
class TaskModel;

namespace CommandApply {

// Applies the request to the core object, whose rows are in the list's order
// (as the program's start leaves them). `now` is the moment "today" is taken
// from for the states and filters; `text` gives the messages (the running
// copy passes the language in force). Changes are saved as every change of
// the core is (Organizer::SaveIfChanged, queued). A request the command line
// could not have given (CommandRequest::problem) is refused with Usage.
CommandReply Apply(Organizer &core, const CommandRequest &request, const QDateTime &now, const TextLookup &text);

// With no copy running: reads the settings file and the data file of
// `folder` (with its trailing "/") as the program's start does, applies the
// request, and saves the data file durably when the rows changed (through
// the saver, so a file changed from outside is kept and merged as at any
// save). The messages come from the language the settings file names. A data
// file that cannot be read, is no data file, or is damaged is left as it is
// and the command ends with FileError (the message names the file and why);
// so does a save that fails, which leaves the file as it was. The caller
// holds the folder's lock, and a QCoreApplication must exist (no display is
// needed). show and quit change no file: their reply comes back with its
// `then` set, for the caller to decide what they mean with no copy running.
CommandReply ApplyToFiles(const QString &folder, const CommandRequest &request, const QDateTime &now);

// ApplyToFiles' two ends, for other work on the files (a sync run): reads
// the settings and the data file of the core's folder, the rows sorted;
// and saves the data file durably. Each gives the reply to end with when it
// fails (FileError, the file named), nothing when it succeeded.
std::optional<CommandReply> LoadFiles(Organizer &core, const TextLookup &text);
std::optional<CommandReply> SaveFiles(Organizer &core, const TextLookup &text);

// The list line of row i (its number is i + 1), its line end included.
QString ListLine(const TaskModel &tasks, int i);
// The JSON array of the rows given, a line end after it.
QString JsonList(const TaskModel &tasks, const QList<int> &rows, const QDate &today);
// A text with "\", line breaks, tabs and carriage returns escaped, as the
// list line writes it.
QString Escaped(const QString &text);
}
