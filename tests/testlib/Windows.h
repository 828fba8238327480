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

#include <QRegularExpression>
#include <QTest>

namespace TestWindows {
// Every warning fails the running test, but the offscreen platform's own
// notes on what it cannot do (raise, grab the keyboard, ..., and a tray icon:
// Qt's X11 tray looks for a signal only the xcb platform has). Call in init().
inline void failOnWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
            "^(?!This plugin does not support |QObject::connect: No such signal "
            "QPlatformNativeInterface::systemTrayWindowChanged)")));
}

// The program as the widget tests start it: files in `folder`, dates as
// 17.05.2024 and times as 10:22:00, the main window made (without its
// start-up sequence) and the built-in texts applied.
inline void startMainWindow(const QString &folder)
{
    SetProgramFolderForTests(folder);
    DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
    Form1 = new TForm1;
    Form1->ApplyLanguage();
}
}
