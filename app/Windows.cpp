#include "app/Windows.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"

void CreateDialogs()
{
    AboutBox = new TAboutBox;
    NewBox = new TNewBox(*Form1);
    SetBox = new TSetBox(*Form1);
    DelBox = new TDelBox(*Form1);
    AlarmBox = new TAlarmBox(*Form1);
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
