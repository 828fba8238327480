// Program entry: creates the six windows in order and runs the message loop.
#include "alarms/Alarm.h"
#include "app/Application.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "platform/DateTexts.h"
#include "platform/VersionRecord.h"
#include "settings/Settings.h"
#include "support/About.h"
#include "support/AppException.h"

TIDE_VERSION_RECORD(TIDE_VERSION_MAJOR, TIDE_VERSION_MINOR, TIDE_VERSION_PATCH, TIDE_VERSION_TWEAK)

int main(int argc, char **argv)
{
    TApplication app(argc, argv);   // sets the process locale from the environment
    app.setQuitOnLastWindowClosed(false);   // only a confirmed exit ends the program
    DateTexts::setFormats(DateTexts::Formats::fromLocale());

    Form1 = new TForm1;
    Form1->FormCreate();
    Guarded([] {
        AboutBox = new TAboutBox;
        NewBox = new TNewBox;
        SetBox = new TSetBox;
        DelBox = new TDelBox;
        AlarmBox = new TAlarmBox;
    });

    Form1->show();
    const int rc = app.exec();

    delete AlarmBox;
    delete DelBox;
    delete SetBox;
    delete NewBox;
    delete AboutBox;
    delete Form1;
    return rc;
}
