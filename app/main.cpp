// Program entry: one running copy per data file; creates the six
// windows in order and runs the message loop. With a command on its line it
// is a short process without a window: the command goes to the running copy,
// or is carried out on the files when none runs.
#include "app/Application.h"
#include "app/SessionEnd.h"
#include "app/Program.h"
#include "app/Unit1.h"
#include "core/CommandApply.h"
#include "core/CommandLine.h"
#include "core/CommandServer.h"
#include "core/SyncCommand.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/QtPlatformChoice.h"
#include "platform/DurableFile.h"
#include "platform/InstanceLock.h"
#include "platform/VersionRecord.h"
#include "settings/SettingsFile.h"
#include "support/AppException.h"
#include "support/ErrorLog.h"
#include "support/ProgramFolder.h"
#include "tasks/TaskFile.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

TIDE_VERSION_RECORD(TIDE_VERSION_MAJOR, TIDE_VERSION_MINOR, TIDE_VERSION_PATCH, TIDE_VERSION_TWEAK)

namespace {
// How long a later copy waits for a first copy that is still starting, or
// has no room for it until it drops clients that said nothing.
constexpr int ComeForwardWaitMs = InstanceLock::ClientTimeoutMs + 2000;
// How long a command waits to reach the running copy, and then for its
// answer; or, when the lock's holder is another command (commands from
// several shells at once), for the lock.
constexpr int CommandWaitMs = 2 * ComeForwardWaitMs;

// How long a sync command waits for the running copy's answer: a first
// run of a long list, or a keyring that is slow to start, takes minutes.
constexpr int SyncAnswerWaitMs = 30 * 60 * 1000;
// No password is longer; the rest of a longer line is not kept.
constexpr std::size_t MaxPasswordBytes = 4096;

void logError(const QString &message)
{
    ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                     ErrorLog::FormatLine(Clock::now(), QStringLiteral("EFCreateError"), message));
}

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Prints a reply as the command's process shows it, and gives its exit code.
int print(const CommandReply &reply)
{
    write(stdout, reply.out);
    if (!reply.err.isEmpty())
        write(stderr, reply.err + QLatin1Char('\n'));
    std::fflush(stdout);
    return reply.exitCode;
}

// The terminal's settings while a password is typed without echo, put back
// when the person breaks off with Ctrl-C.
termios savedTerminal;
volatile std::sig_atomic_t terminalHidden = 0;

void restoreTerminal(int signal)
{
    if (terminalHidden)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line of standard input as a password: from a terminal after `prompt`
// (on standard error) and without echo; from a pipe as it comes. Nothing
// when the input ended before any byte.
std::optional<QString> readPassword(const QString &prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    if (terminal) {
        write(stderr, prompt);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
            termios quiet = savedTerminal;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            std::signal(SIGINT, restoreTerminal);
            std::signal(SIGTERM, restoreTerminal);
            terminalHidden = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    std::string line;
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n')
            break;
        if (line.size() < MaxPasswordBytes)
            line.push_back(char(c));
    }
    if (terminalHidden) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        terminalHidden = 0;
        write(stderr, QStringLiteral("\n"));
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromUtf8(line);
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

// Whether a window could be opened: an X or Wayland display, or a Qt plugin
// chosen by hand (which may need none).
bool displayReachable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A command of the command line, in a process without a window: needs no
// display. Gives the exit code.
int runCommand(int argc, char **argv, const QStringList &arguments)
{
    QCoreApplication app(argc, argv);   // sets the process locale from the environment
    DateTexts::setFormats(DateTexts::Formats::fromLocale());
    const QString folder = ProgramFolder();
    const std::unique_ptr<LanguageTexts> language = CommandLine::Texts(folder);
    const TextLookup text = language->lookup();

    const CommandLine::Result parsed = CommandLine::Parse(arguments, Clock::now(), text);
    if (parsed.exitCode != ExitCode::Done)
        return print(CommandReply::Error(parsed.exitCode, parsed.error));
    CommandRequest request = parsed.request;
    if (request.command == CommandRequest::Command::Help)
        return print({ExitCode::Done, CommandLine::HelpText(QFileInfo(arguments.first()).fileName(), text), {}, {}});
    if (request.command == CommandRequest::Command::Version) {
        const QString version = GetFullVersion(QCoreApplication::applicationFilePath());
        return print({ExitCode::Done, ProductName + (version.isEmpty() ? QString() : QLatin1Char(' ') + version) + QLatin1Char('\n'), {}, {}});
    }

    // A sync setup finds its list here, before anything is handed on: the
    // running copy gets the account whole, with the password it was found
    // with (over the socket only our own user can reach; never logged).
    if (request.command == CommandRequest::Command::SyncSetup) {
        const std::optional<QString> password =
            readPassword(text(TextId::CmdSyncPasswordPrompt).arg(request.syncUser, request.syncServer));
        if (!password || password->isEmpty())
            return print(CommandReply::Error(ExitCode::BadValue, text(TextId::CmdSyncNoPassword)));
        request.password = *password;
        const SyncCommand::Found found = SyncCommand::FindList(request, text);
        if (found.error)
            return print(*found.error);
        request = found.request;
    }

    // The running copy carries the command out; with none, we do, on the
    // files, holding the lock as the program does for its run.
    InstanceLock instance(folder + TaskFile::FileName);
    InstanceLock::Role role = instance.Acquire();
    if (role == InstanceLock::Role::Second) {
        QByteArray answer;
        const int answerWaitMs = request.isSync() ? SyncAnswerWaitMs : CommandWaitMs;
        switch (instance.Ask(CommandWire::EncodeRequest(request), CommandWaitMs, &answer, answerWaitMs)) {
        case InstanceLock::Asked::Heard: {
            QString problem;
            if (const std::optional<CommandReply> reply = CommandWire::DecodeReply(answer, &problem))
                return print(*reply);
            return print(CommandReply::Error(ExitCode::FileError, text(TextId::CmdNoAnswer).arg(problem)));
        }
        case InstanceLock::Asked::Unheard:
            return print(CommandReply::Error(ExitCode::FileError, text(TextId::CmdNoAnswer).arg(instance.failure())));
        case InstanceLock::Asked::TookOver:
            role = InstanceLock::Role::First;
            break;
        }
    }
    if (role == InstanceLock::Role::Unguarded)
        logError(InstanceLock::UnguardedMessage(instance.lockFilePath(), instance.failure()));

    switch (request.command) {
    case CommandRequest::Command::Quit:
        return print({ExitCode::Done, {}, text(TextId::CmdNotRunning), {}});
    case CommandRequest::Command::Show: {
        // Shown is what a person asks for: with no copy running, this
        // process becomes the program with its window (the lock is let go
        // with the process image, and taken anew).
        if (!displayReachable())
            return print(CommandReply::Error(ExitCode::FileError, text(TextId::CmdNoDisplay)));
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        char *const startArgs[] = {argv[0], nullptr};
        std::fflush(nullptr);
        ::execv(self.constData(), startArgs);
        return print(CommandReply::Error(ExitCode::FileError, text(TextId::CmdNotRunning)));
    }
    default:
        if (request.isSync()) {
            // With no keyring to give the password, a headless machine pipes
            // it in (from a password manager); a person at a terminal is not
            // asked behind their back: they set up the keyring, or pipe it.
            return print(SyncCommand::ApplyToFiles(folder, request, [](const QString &) -> std::optional<QString> {
                if (::isatty(STDIN_FILENO))
                    return std::nullopt;
                return readPassword({});
            }));
        }
        return print(CommandApply::ApplyToFiles(folder, request, Clock::now()));
    }
}
}

int main(int argc, char **argv)
{
    // A command (or its help, or a mistake in it) needs no window and no
    // display; only the line Qt's own options start with leaves us here.
    const QStringList arguments = CommandLine::Arguments(argc, argv);
    {
        const CommandLine::Result first = CommandLine::Parse(arguments, QDateTime::currentDateTime(), BuiltinTexts);
        if (first.exitCode != ExitCode::Done || first.request.command != CommandRequest::Command::None)
            return runCommand(argc, argv, arguments);
    }

    const bool choseQtPlatform = QtPlatformChoice::applyToEnvironment();
    TApplication app(argc, argv);   // sets the process locale from the environment
    if (choseQtPlatform)
        qunsetenv("QT_QPA_PLATFORM");   // Qt has read it; what we start chooses for itself
    app.setQuitOnLastWindowClosed(false);   // only a confirmed exit ends the program

    // Two copies on one data file (one folder, or folders whose data files
    // link to one file) would overwrite each other's tasks: a later copy
    // brings the first forward and ends without touching any file. A command
    // at work on the files holds the lock without listening; a copy started
    // meanwhile waits for it and runs as the first.
    InstanceLock instance(ProgramFolder() + TaskFile::FileName);
    InstanceLock::Role role = instance.Acquire();
    if (role == InstanceLock::Role::Second) {
        if (instance.AskFirstToComeForward(ComeForwardWaitMs) != InstanceLock::Asked::TookOver)
            return 0;
        role = InstanceLock::Role::First;
    }
    switch (role) {
    case InstanceLock::Role::First:
        if (!instance.Listen())
            logError(InstanceLock::NotListeningMessage(instance.socketPath(), instance.failure()));
        // No other copy runs here, so no save is under way.
        DurableFile::RemoveLeftovers(ProgramFolder() + SettingsFile::FileName);
        break;
    case InstanceLock::Role::Unguarded:
        logError(InstanceLock::UnguardedMessage(instance.lockFilePath(), instance.failure()));
        break;
    case InstanceLock::Role::Second:
        break;
    }

    DateTexts::setFormats(DateTexts::Formats::fromLocale());

    Program program;
    TForm1 *mainWindow = program.Form1;
    QObject::connect(&instance, &InstanceLock::comeForwardRequested, mainWindow, [mainWindow] { mainWindow->ShowFromTray(); });
    SessionEnd::Install(mainWindow, [mainWindow] { mainWindow->EndSession(); });
    mainWindow->FormCreate();
    Guarded([&program] { program.CreateDialogs(); });
    program.StartSync();
    // Commands are taken once the start-up is over (until then a command
    // is turned away, and its process asks again).
    instance.setProtocol(CommandServer::Protocol(
        CommandServer::ApplyLater([&program](const CommandRequest &request, std::function<void(const CommandReply &)> answer) {
            program.ApplyCommandLater(request, std::move(answer));
        }),
        [&program] { return program.Core().Texts(); }));

    // A signal while a start-up error box was open ended the session inside
    // that box's loop; the message loop must not start after it.
    int rc = 0;
    if (!mainWindow->SessionEnded()) {
        mainWindow->show();
        rc = app.exec();
    }
    return rc;
}
