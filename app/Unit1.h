#pragma once
// The main window: start-up and exit, the task list, the toolbar and menus,
// the alarm schedule and the window behaviours. The dialogs reach the task
// list through the TaskList interface it implements.
#include "i18n/Texts.h"
#include "tasks/TaskList.h"
#include <QWidget>
#include <QSet>
#include <memory>
#include <optional>

class AlarmSchedule;
class DayTimer;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class ScreenMagnet;
class TaskListView;
class TaskModel;
class TaskSaver;
namespace TaskFile {
struct KeptCopy;
}
struct AlarmItem;

class TForm1 : public QWidget, public TaskList {
    Q_OBJECT
public:
    // The designed client size and the frame allowance the stored height
    // counts with: "Height" is the client height plus CaptionAndFrame.
    static constexpr int ClientWidth = 327;
    static constexpr int MinClientHeight = 228;
    static constexpr int FrameWidth = 8;
    static constexpr int CaptionAndFrame = 27;
    static constexpr int ToolBarHeight = 31;

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The start-up sequence; a failing step skips the rest.
    void FormCreate();

    // Widgets the tests drive.
    TaskListView *ListView1 = nullptr;
    TaskModel *Tasks = nullptr;
    AlarmSchedule *Alarmy = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenuTray = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    ScreenMagnet *JvFormMagnet1 = nullptr;

    QAction *MenuNew = nullptr, *MenuEdit = nullptr, *MenuDel = nullptr, *MenuSet = nullptr,
            *MenuAbout = nullptr, *MenuEnd = nullptr;
    QAction *MenuTrayNew = nullptr, *MenuTrayEdit = nullptr, *MenuTrayDel = nullptr, *MenuTraySet = nullptr,
            *MenuTrayAbout = nullptr, *MenuTrayEnd = nullptr;
    QAction *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton5 = nullptr,
            *ToolButton7 = nullptr, *ToolButton8 = nullptr;

    QString DataFilePath() const;

    // TaskList
    const TaskModel &Rows() const override;
    int SelectedRow() const override;
    int AppendRow(const TaskRow &row) override;
    void SetRow(int i, const TaskRow &row) override;
    void RemoveRow(int i) override;
    void SortRows() override;
    void RebuildAlarms() override;
    void ApplyStayOnTop(bool on) override;
    void ApplyTrayIcon(bool on) override;
    void ApplyScreenMagnet(bool on) override;
    void ApplyLanguage() override;
    void ApplyTexts(const TextLookup &text);

    void NewTask();
    void EditSelectedTask();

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
    void ListView1DblClick();
    void Timer1Timer();
    void TrayIcon1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString SettingsFilePath() const;
    void LoadTasks(TaskModel &list, const QString &path);
    void SaveTasks(const QString &path);
    void FormShow();
    bool FormClose();
    void WriteWindowAndSettings();
    void AlarmyAlarm(AlarmSchedule *Sender, const AlarmItem &Alarm, const QDateTime &TriggerTime);
    // Saves the rows at the end of the present event (see the definition).
    void SaveSoon();
    void SaveIfChanged();
    void ListView1AfterPaint();
    // Logs each row whose dates do not read, once per run; the first time a
    // run finds any, tells the person how many, once. `unreadableAlarms`:
    // the rows, in order, whose alarm the rebuild could not read.
    void ReportUnreadableDates(const QList<int> &unreadableAlarms);
    void RetryFailedSave();
    void buildCommands();
    // The selected row; with none, says so and gives -1.
    int SelectedRowOrReport();

    DayTimer *Timer1 = nullptr;
    // The data file's saver, kept across saves so that it knows what it wrote.
    TaskSaver &saver(const QString &path);
    std::unique_ptr<TaskSaver> m_saver;
    // A save kept the data file's former bytes aside (and may have added
    // their tasks to the rows): logs it, and once the save is over, puts
    // the rows in order and tells the person where the copy is.
    void TellKeptCopy(const TaskFile::KeptCopy &kept);
    bool m_sessionEnded = false;
    bool m_savePending = false;
    bool m_saveFailed = false;   // the last save failed: Timer1 tries again
    bool m_minimizeToTray = true;
    bool m_inTray = false;
    QSet<QString> m_loggedUnreadable;
    std::optional<quint64> m_reportedRevision;
    bool m_toldUnreadable = false;
};
