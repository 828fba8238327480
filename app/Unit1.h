#pragma once
// The main window: shows the task list, the toolbar and menus and the tray
// icon, and asks the person; the work is the core object's. It opens the
// dialogs, applies the window behaviours the settings name, and runs the
// start-up and the exit.
#include "core/Organizer.h"
#include "i18n/Texts.h"
#include <QDate>
#include <QWidget>

class AlarmSchedule;
class DayTimer;
class FilterField;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class ScreenMagnet;
class TAboutBox;
class TAlarmBox;
class TDelBox;
class TNewBox;
class TSetBox;
class TSyncBox;
class SyncScheduler;
class TaskFilterModel;
class TaskListView;
class TaskModel;

class TForm1 : public QWidget, public MainWindowSettings {
    Q_OBJECT
public:
    // The designed client size, also the least one, and the frame allowances
    // the stored size counts with: "Height" is the client height plus
    // CaptionAndFrame, "Width" the client width plus FrameWidth.
    static constexpr int ClientWidth = 327;
    static constexpr int MinClientHeight = 228;
    static constexpr int FrameWidth = 8;
    static constexpr int CaptionAndFrame = 27;
    static constexpr int ToolBarHeight = 31;

    explicit TForm1(Organizer &core, QWidget *parent = nullptr);
    ~TForm1() override;

    // The dialogs the main window opens; made after its start-up.
    struct Dialogs {
        TAboutBox *About = nullptr;
        TNewBox *New = nullptr;
        TSetBox *Set = nullptr;
        TDelBox *Del = nullptr;
        TAlarmBox *Alarm = nullptr;
        TSyncBox *Sync = nullptr;
    };
    void SetDialogs(const Dialogs &dialogs);

    // The start-up sequence; a failing step skips the rest.
    void FormCreate();

    // Widgets the tests drive; the rows and the schedule are the core's.
    TaskListView *ListView1 = nullptr;
    TaskModel *Tasks = nullptr;
    AlarmSchedule *Alarmy = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenuTray = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    ScreenMagnet *JvFormMagnet1 = nullptr;
    // The filter field above the list (hidden until asked for) and the rows
    // the list shows through it: ListView1's indexes are Shown's rows.
    FilterField *FilterEdit = nullptr;
    TaskFilterModel *Shown = nullptr;

    QAction *MenuNew = nullptr, *MenuEdit = nullptr, *MenuDel = nullptr, *MenuSet = nullptr,
            *MenuAbout = nullptr, *MenuEnd = nullptr;
    QAction *MenuTrayNew = nullptr, *MenuTrayEdit = nullptr, *MenuTrayDel = nullptr, *MenuTraySet = nullptr,
            *MenuTrayAbout = nullptr, *MenuTrayEnd = nullptr;
    // The list menu's entries beside the command table's: take back the
    // last step (Ctrl+Z), clear the done tasks.
    QAction *MenuUndo = nullptr, *MenuClearDone = nullptr;
    QAction *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton5 = nullptr,
            *ToolButton7 = nullptr, *ToolButton8 = nullptr;
    // The filter's button (Ctrl+F) and the two "hide done tasks" entries.
    QAction *ToolButtonFilter = nullptr, *MenuHideDone = nullptr, *MenuTrayHideDone = nullptr;
    // The list to and from .ics files, in the list's menu and the tray menu.
    QAction *MenuExport = nullptr, *MenuImport = nullptr, *MenuTrayExport = nullptr, *MenuTrayImport = nullptr;
    // The sync account dialog, from the tray menu.
    QAction *MenuTraySync = nullptr;

    // The sync scheduler whose state the tray icon's tooltip shows and
    // whose messages it gives.
    void SetSync(SyncScheduler &sync);
    // The tray icon's tooltip: the product, and when sync is on, the last
    // successful sync and the last error.
    QString TrayToolTip() const;

    Organizer &Core() { return m_core; }

    // MainWindowSettings
    void ApplyStayOnTop(bool on) override;
    void ApplyTrayIcon(bool on) override;
    void ApplyScreenMagnet(bool on) override;
    // Every window takes the texts of the language in force.
    void ApplyLanguage();
    void ApplyTexts(const TextLookup &text);

    void NewTask();
    void EditSelectedTask();

    // Shows the filter field and gives it the keys, its text selected.
    void ShowFilter();
    // Empties and hides the filter field; the list gets the keys.
    void CloseFilter();
    // The list gets the keys with the first row shown selected.
    void FilterToList();
    // Done tasks left out of the list (or not), remembered in the settings.
    void SetHideDone(bool on);

    // The desktop session ends or a signal asks us to: writes both files as
    // a confirmed exit does, without asking, logs what fails, and ends.
    void EndSession();
    // Whether EndSession ran: one that ran before the message loop (a signal
    // while a start-up error box was open) had no loop to end yet.
    bool SessionEnded() const { return m_sessionEnded; }
    // Each window behaviour above may be called again with the same value
    // without effect.
    void HideToTray();
    void ShowFromTray();
    bool MinimizeToTray() const { return m_minimizeToTray; }
    bool InTray() const { return m_inTray; }

public slots:
    void MenuNewClick();
    void MenuEditClick();
    void MenuDelClick();
    void MenuSetClick();
    void MenuTraySetClick();
    void MenuAboutClick();
    void MenuEndClick();
    void MenuUndoClick();
    void MenuClearDoneClick();
    void ListView1DblClick();
    void Timer1Timer();
    void TrayIcon1Click();
    void MenuExportClick();
    void MenuImportClick();
    void MenuSyncClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormShow();
    bool FormClose();
    Organizer::WindowPlace Place() const;
    void AlarmyAlarm(TaskId task);
    void ListView1AfterPaint();
    void buildCommands();
    // The selected row's task; with none, says so and gives NoTask.
    TaskId SelectedTaskOrReport();

    Organizer &m_core;
    Dialogs m_dialogs;
    // Where the export and import file dialogs open: the folder last chosen
    // in either, kept for the run.
    QString m_calendarFolder;
    DayTimer *Timer1 = nullptr;
    bool m_sessionEnded = false;
    bool m_minimizeToTray = true;
    bool m_inTray = false;
    // Between start-up and the first showing: sort and schedule at the
    // first show, and perhaps go to the tray at the tick after it.
    bool m_firstShow = false;
    bool m_minimizeOnStart = false;
    // Until the first paint: what the window need not wait for is done then.
    bool m_firstPaint = true;
    QDate m_lastDate;   // the day the list was last drawn for
    TaskId m_added = NoTask;   // the task last added
    SyncScheduler *m_sync = nullptr;
    TextLookup m_text = BuiltinTexts;   // the language in force, for the tooltip
};
