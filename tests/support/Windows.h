#pragma once
// The five dialogs as the program creates them, for widget tests that need
// the whole set; the test makes Form1 itself (with or without its start-up).
#include "alarms/Alarm.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "settings/Settings.h"
#include "support/About.h"

namespace TestWindows {
inline void createDialogs()
{
    AboutBox = new TAboutBox;
    NewBox = new TNewBox;
    SetBox = new TSetBox;
    DelBox = new TDelBox;
    AlarmBox = new TAlarmBox;
}

// Destroys the dialogs and Form1, in the program's order, and forgets them.
inline void destroyAll()
{
    delete AlarmBox;
    delete DelBox;
    delete SetBox;
    delete NewBox;
    delete AboutBox;
    delete Form1;
    AlarmBox = nullptr;
    DelBox = nullptr;
    SetBox = nullptr;
    NewBox = nullptr;
    AboutBox = nullptr;
    Form1 = nullptr;
}
}
