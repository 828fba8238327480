#pragma once
// The program's windows as the widget tests make them; the dialogs come from
// CreateDialogs and all go with DestroyWindows, as in the program.
#include "dialogs/Alarm.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "support/ProgramFolder.h"
#include "i18n/Texts.h"
#include "settings/CurrentSettings.h"
#include "app/Windows.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "platform/DateTexts.h"
#include "dialogs/Settings.h"
#include "dialogs/About.h"

#include "testlib/ProgramFixture.h"

namespace TestWindows {
// The main window as the widget tests make it, inside a ProgramFixture:
// without its start-up sequence, the built-in texts applied.
inline void startMainWindow()
{
    Form1 = new TForm1;
    Form1->ApplyLanguage();
}
}
