// Program entry: one running copy per data file; creates the six
// windows in order and runs the message loop.
#include "app/Application.h"
#include "app/SessionEnd.h"
#include "app/Program.h"
#include "app/Unit1.h"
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

TIDE_VERSION_RECORD(TIDE_VERSION_MAJOR, TIDE_VERSION_MINOR, TIDE_VERSION_PATCH, TIDE_VERSION_TWEAK)

namespace {
// How long a later copy waits for a first copy that is still starting, or
// has no room for it until it drops clients that said nothing.
constexpr int ComeForwardWaitMs = InstanceLock::ClientTimeoutMs + 2000;
}

int main(int argc, char **argv)
{
    const bool choseQtPlatform = QtPlatformChoice::applyToEnvironment();
    TApplication app(argc, argv);   // sets the process locale from the environment
    if (choseQtPlatform)
        qunsetenv("QT_QPA_PLATFORM");   // Qt has read it; what we start chooses for itself
    app.setQuitOnLastWindowClosed(false);   // only a confirmed exit ends the program

    // Two copies on one data file (one folder, or folders whose data files
    // link to one file) would overwrite each other's tasks: a later copy
    // brings the first forward and ends without touching any file.
    InstanceLock instance(ProgramFolder() + TaskFile::FileName);
    switch (instance.Acquire()) {
    case InstanceLock::Role::Second:
        instance.AskFirstToComeForward(ComeForwardWaitMs);
        return 0;
    case InstanceLock::Role::First:
        if (!instance.Listen())
            ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                             ErrorLog::FormatLine(Clock::now(), QStringLiteral("EFCreateError"),
                                                  InstanceLock::NotListeningMessage(instance.socketPath(), instance.failure())));
        // No other copy runs here, so no save is under way.
        DurableFile::RemoveLeftovers(ProgramFolder() + SettingsFile::FileName);
        break;
    case InstanceLock::Role::Unguarded:
        ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                         ErrorLog::FormatLine(Clock::now(), QStringLiteral("EFCreateError"),
                                              InstanceLock::UnguardedMessage(instance.lockFilePath(), instance.failure())));
        break;
    }

    DateTexts::setFormats(DateTexts::Formats::fromLocale());

    Program program;
    TForm1 *mainWindow = program.Form1;
    QObject::connect(&instance, &InstanceLock::comeForwardRequested, mainWindow, [mainWindow] { mainWindow->ShowFromTray(); });
    SessionEnd::Install(mainWindow, [mainWindow] { mainWindow->EndSession(); });
    mainWindow->FormCreate();
    Guarded([&program] { program.CreateDialogs(); });

    // A signal while a start-up error box was open ended the session inside
    // that box's loop; the message loop must not start after it.
    int rc = 0;
    if (!mainWindow->SessionEnded()) {
        mainWindow->show();
        rc = app.exec();
    }
    return rc;
}
