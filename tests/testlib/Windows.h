#pragma once
// The program's objects as the widget tests make them: the owner main()
// makes (the core object on the fixture's program folder and the windows),
// made afresh by each test that needs it, and short names for what it holds.
#include "app/Program.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "core/Organizer.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"
#include "dialogs/Sync.h"
#include "i18n/Texts.h"
#include "platform/DateTexts.h"
#include "support/ProgramFolder.h"
#include "tasks/TaskFilterModel.h"
#include "tasks/TaskModel.h"
#include "testlib/ProgramFixture.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace TestWindows {
inline std::unique_ptr<Program> &program()
{
    static std::unique_ptr<Program> current;
    return current;
}

// The main window as the widget tests make it, inside a ProgramFixture:
// without its start-up sequence, the built-in texts applied.
inline void startMainWindow()
{
    program() = std::make_unique<Program>();
    program()->Form1->ApplyLanguage();
}
// The dialogs, as main() makes them after the main window's start-up.
inline void createDialogs() { program()->CreateDialogs(); }
// Every window, the last made first, then the core object.
inline void destroyWindows() { program().reset(); }

// Changes the Settings record in force, as reading a settings file would.
inline void changeSettings(const std::function<void(SettingsRecord &)> &change)
{
    SettingsRecord s = program()->Core().Settings();
    change(s);
    program()->Core().UseSettings(s);
}

// The list's index of a task row: the list shows the rows through its
// filter, so a view's calls (visualRect, setCurrentIndex, the selection)
// take this, never the task model's own index. Invalid for a row not shown.
inline QModelIndex shownIndex(int row, int column = 0)
{
    TForm1 *form = program()->Form1;
    return form->Shown->mapFromSource(form->Tasks->index(row, column));
}

// Selects a row of the main window's list, as a click on it does.
inline void selectRow(int row)
{
    TForm1 *form = program()->Form1;
    form->ListView1->selectionModel()->select(shownIndex(row),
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

// What the settings dialog applies to the main window, for a dialog made
// without one: each step as name=value, in order.
class FakeMainWindow : public MainWindowSettings {
public:
    QStringList applied;
    std::function<void()> onApply;   // runs after each entry is recorded
    void ApplyStayOnTop(bool on) override { record(QStringLiteral("StayOnTop"), on); }
    void ApplyTrayIcon(bool on) override { record(QStringLiteral("TrayIcon"), on); }
    void ApplyScreenMagnet(bool on) override { record(QStringLiteral("ScreenMagnet"), on); }

private:
    void record(const QString &name, bool on)
    {
        applied << name + QLatin1Char('=') + QString::number(on);
        if (onApply)
            onApply();
    }
};
}

// The program under test's objects, by the names the program gives them.
inline TForm1 *Form1() { return TestWindows::program()->Form1; }
inline TAboutBox *AboutBox() { return TestWindows::program()->AboutBox; }
inline TNewBox *NewBox() { return TestWindows::program()->NewBox; }
inline TSetBox *SetBox() { return TestWindows::program()->SetBox; }
inline TSyncBox *SyncBox() { return TestWindows::program()->SyncBox; }
inline TDelBox *DelBox() { return TestWindows::program()->DelBox; }
inline TAlarmBox *AlarmBox() { return TestWindows::program()->AlarmBox; }
inline Organizer &Core() { return TestWindows::program()->Core(); }
