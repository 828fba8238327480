// Program entry: creates the six windows in order and runs the message loop.
#include "app/Application.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "app/Windows.h"
#include "platform/DateTexts.h"
#include "platform/QtPlatformChoice.h"
#include "platform/VersionRecord.h"
#include "support/AppException.h"

TIDE_VERSION_RECORD(TIDE_VERSION_MAJOR, TIDE_VERSION_MINOR, TIDE_VERSION_PATCH, TIDE_VERSION_TWEAK)

int main(int argc, char **argv)
{
    const bool choseQtPlatform = QtPlatformChoice::applyToEnvironment();
    TApplication app(argc, argv);   // sets the process locale from the environment
    if (choseQtPlatform)
        qunsetenv("QT_QPA_PLATFORM");   // Qt has read it; what we start chooses for itself
    app.setQuitOnLastWindowClosed(false);   // only a confirmed exit ends the program
    DateTexts::setFormats(DateTexts::Formats::fromLocale());

    Form1 = new TForm1;
    Form1->FormCreate();
    Guarded([] { CreateDialogs(); });

    Form1->show();
    const int rc = app.exec();

    DestroyWindows();
    return rc;
}
