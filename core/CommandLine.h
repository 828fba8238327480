#pragma once
// The program's command line: what main() was given, read into a
// CommandRequest, and the help that lists the commands. Needs no display and
// no application object: the texts come in as a lookup (CommandLine::Texts
// reads the language the settings file names), the moment "17:00" stands for
// as `now`, and the regional date forms from DateTexts' formats in force
// (DateTexts::setFormats must have run for the user's forms to be taken).
//
//     tidemarkpost                                   the program with its window
//     tidemarkpost add TEXT... [--due DATE] [--alarm DATE TIME]
//     tidemarkpost list [--json] [--open | --done | --overdue | --today]
//     tidemarkpost done N | undone N | delete N [--text T]
//     tidemarkpost show | quit
//     tidemarkpost -h | --help | -v | --version
//
// - Options may come before or after the command and its words; "--" ends
//   the options (a text that starts with "-" comes after it). The words of an
//   add's text are joined by single blanks; the text is then stored as the
//   editor stores it (leading and trailing blanks and control characters
//   trimmed, line breaks as CR LF).
// - DATE: "2026-12-20", or the date as the program shows it under the user's
//   regional settings (DateTexts: "20.12.2026", and the other common forms
//   that read one way only). --due takes a date alone.
// - --alarm: "2026-12-20 17:00", "2026-12-20T17:00" (seconds optional), the
//   regional date and time ("20.12.2026 17:00"), or a time alone ("17:00"):
//   today, or tomorrow when that moment is already past at `now`. The date
//   and the time may also be two words ("--alarm 2026-12-20 17:00") when the
//   word after the date reads as a time. A time the clocks skip that day is
//   kept as given; the core stores it as the editor does (02:30 in the
//   spring gap rings at 03:00).
// - N: a whole number from 1, the task's place in the list's order as
//   `list` numbers it. --text T: refuse unless task N's text is exactly T,
//   line breaks as "\n" (the "text" of `list --json`).
// - Exit codes (ExitCode): a line we do not understand (an unknown command
//   or option, a missing or extra word, an option of another command, two
//   list filters, an option twice) is a usage error, 1; a date, time or
//   number that does not read, an empty text, or a text over the data file's
//   65,535 bytes (encoded as the data file encodes it) is a bad value, 2.
//   Nothing is applied then.
// - A line that starts with one of the options Qt's application object
//   takes for itself (-platform, -display, -session, -style, ...) is left to
//   it: the program starts with its window (the session manager restarts a
//   program with "-session ID").
#include "core/CommandRequest.h"
#include "i18n/Language.h"
#include "i18n/Texts.h"
#include <QDateTime>
#include <QStringList>
#include <memory>

namespace CommandLine {

struct Result {
    CommandRequest request;
    // ExitCode::Done when the line was understood; else Usage or BadValue
    // and `error` says why (one line, no line end, for standard error).
    int exitCode = ExitCode::Done;
    QString error;
};

// `arguments` as main() has them, the program's name first. The texts give
// the messages; `now` the local moment a time alone is taken against.
Result Parse(const QStringList &arguments, const QDateTime &now, const TextLookup &text);

// main()'s arguments as texts: each read the way the program reads 8-bit
// texts (TextCodec: UTF-8 when it is valid UTF-8, else Windows-1250), so a
// word in any encoding a terminal sends comes through whole. Use this, not
// QCoreApplication::arguments(), which turns such bytes into U+FFFD.
QStringList Arguments(int argc, const char *const *argv);

// The help for --help, each line ended: the usage, the commands and options
// with what they do, the date forms, the list's line and the exit codes.
// `program` is the name it is called by (argv[0]'s file name).
QString HelpText(const QString &program, const TextLookup &text);

// The texts of the language the settings file in `folder` (with its
// trailing "/") names, as the program's windows would show them; the
// built-in texts when it names none. For messages before any core object
// exists; reads no other file, needs no display.
std::unique_ptr<LanguageTexts> Texts(const QString &folder);

// The forms a date and an alarm are accepted in, as the messages and the
// help list them: "2026-12-20" and the regional form of that day, and so on.
QString DateForms();
QString AlarmForms();
}
