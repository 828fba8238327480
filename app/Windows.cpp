#include "app/Windows.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"

// Each dialog belongs to the main window, so the window manager keeps it
// above that window even when the main window is kept on top of all others;
// the dialogs still centre themselves on the screen when shown.
void CreateDialogs()
{
    AboutBox = new TAboutBox(Form1);
    NewBox = new TNewBox(*Form1, Form1);
    SetBox = new TSetBox(*Form1, Form1);
    DelBox = new TDelBox(*Form1, Form1);
    AlarmBox = new TAlarmBox(*Form1, Form1);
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
