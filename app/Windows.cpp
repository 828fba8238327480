#include "app/Windows.h"
#include "alarms/Alarm.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "settings/Settings.h"
#include "support/About.h"

void CreateDialogs()
{
    AboutBox = new TAboutBox;
    NewBox = new TNewBox;
    SetBox = new TSetBox;
    DelBox = new TDelBox;
    AlarmBox = new TAlarmBox;
}

template <typename T>
static void destroy(T *&window)
{
    delete window;
    window = nullptr;
}

void DestroyWindows()
{
    destroy(AlarmBox);
    destroy(DelBox);
    destroy(SetBox);
    destroy(NewBox);
    destroy(AboutBox);
    destroy(Form1);
}
