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
#include "app/TaskListView.h"
#include "tasks/TaskModel.h"

#include <QDialog>
#include <QTimer>
#include <functional>

namespace TestWindows {
// The main window as the widget tests make it, inside a ProgramFixture:
// without its start-up sequence, the built-in texts applied.
inline void startMainWindow()
{
    Form1 = new TForm1;
    Form1->ApplyLanguage();
}

// Selects a row of the main window's list, as a click on it does.
inline void selectRow(int row)
{
    Form1->ListView1->selectionModel()->select(Form1->Tasks->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Runs `open`, which brings `dialog` up modally, and `drive` once it is up;
// whatever `drive` leaves open is cancelled.
inline void whileModal(QDialog *dialog, const std::function<void()> &open, const std::function<void()> &drive)
{
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
        ran = true;
        drive();
        if (dialog->isVisible())
            dialog->reject();
    });
    open();
    QVERIFY(ran);
    QVERIFY(!dialog->isVisible());
}
}
