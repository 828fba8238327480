#pragma once
// The main window: start-up and exit, the task list, the toolbar and menus,
// the alarm schedule and the window behaviours.
#include <QWidget>
#include <memory>

class AlarmSchedule;
class QAction;
class QMenu;
class QTimer;
class QToolBar;
class TaskListView;
class TaskModel;
class TaskSaver;
struct AlarmItem;

class TForm1 : public QWidget {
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

    TaskListView *ListView1 = nullptr;
    TaskModel *Tasks = nullptr;
    AlarmSchedule *Alarmy = nullptr;
    QTimer *Timer1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenuTray = nullptr;

    QAction *MenuNew = nullptr, *MenuEdit = nullptr, *MenuDel = nullptr, *MenuSet = nullptr,
            *MenuAbout = nullptr, *MenuEnd = nullptr;
    QAction *MenuTrayNew = nullptr, *MenuTrayEdit = nullptr, *MenuTrayDel = nullptr, *MenuTraySet = nullptr,
            *MenuTrayAbout = nullptr, *MenuTrayEnd = nullptr;
    QAction *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton5 = nullptr,
            *ToolButton7 = nullptr, *ToolButton8 = nullptr;

    QString DataFilePath() const;
    QString SettingsFilePath() const;

    void LoadTasks(TaskModel &list, const QString &path);
    void SaveTasks(const QString &path);
    void SortRows();
    void RebuildAlarms();
    void ApplyLanguage();
    void ApplyStayOnTop(bool on);
    void ApplyTrayIcon(bool on);
    void ApplyScreenMagnet(bool on);
    void HideToTray();
    void ShowFromTray();

    void NewTask();
    void EditSelectedTask();

    // The desktop session ends or a signal asks us to: writes both files as
    // a confirmed exit does, without asking, logs what fails, and ends.
    void EndSession();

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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    bool FormClose();
    void WriteWindowAndSettings();
    void AlarmyAlarm(AlarmSchedule *Sender, const AlarmItem &Alarm, const QDateTime &TriggerTime);
    void ListView1AfterPaint();
    void buildCommands();
    // The selected row; with none, says so and gives -1.
    int SelectedRowOrReport();

    // The data file's saver, kept across saves so that it knows what it wrote.
    TaskSaver &saver(const QString &path);
    std::unique_ptr<TaskSaver> m_saver;
};
