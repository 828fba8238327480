#include "app/Unit1.h"
#include "app/Commands.h"
#include "app/FilterField.h"
#include "widgets/Accessible.h"
#include "widgets/Icons.h"
#include "app/TaskListView.h"
#include "app/WindowPlace.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"
#include "dialogs/Sync.h"
#include "core/SyncScheduler.h"
#include "platform/DateTexts.h"
#include "widgets/PlainText.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DayTimer.h"
#include "platform/IniFile.h"
#include "platform/VersionRecord.h"
#include "support/AppException.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFilterModel.h"
#include "tasks/TaskModel.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ScreenMagnet.h"
#include "widgets/SystemTray.h"
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QAccessibleWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString ExitQuestionTail = QStringLiteral(" Tidemarkpost?");

// The box for a file that is no data file (%1: its name).
const QString NotADataFileCaption = QStringLiteral("I/O Error");
QString NotADataFileText(const QString &name) { return QStringLiteral("\"%1\" nie je súbor s dátami!").arg(name); }

// The main window is a plain widget, which assistive technology would see as
// a filler: it is the program's window.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm1") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}
}

TForm1::TForm1(Organizer &core, QWidget *parent) : QWidget(parent, Qt::Window), m_core(core)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(ProductName);
    setWindowIcon(Icons::application());
    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsWindow);
    Accessible::Renew(this);

    // The list's font: 8 points of the platform's sans-serif.
    QFont listFont(QStringLiteral("Sans Serif"));
    listFont.setStyleHint(QFont::SansSerif);
    listFont.setPointSize(8);

    Tasks = &m_core.Tasks();
    Alarmy = &m_core.Alarms();
    Tasks->setBellIcons(Icons::bellYellow(), Icons::bellGrey());

    ToolBar1 = new QToolBar(this);
    Shown = new TaskFilterModel(*Tasks, this);
    FilterEdit = new FilterField(this);
    FilterEdit->hide();
    ListView1 = new TaskListView(this);
    ListView1->setFont(listFont);
    ListView1->setTaskModel(Tasks, Shown);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(FilterEdit);
    layout->addWidget(ListView1, 1);

    connect(FilterEdit, &QLineEdit::textChanged, Shown, &TaskFilterModel::setFilterText);
    connect(FilterEdit, &FilterField::toList, this, &TForm1::FilterToList);
    connect(FilterEdit, &FilterField::dismissed, this, &TForm1::CloseFilter);

    BuildCommands(*this);

    // Made hidden: start-up shows it or not as the settings say, so a
    // program without an icon never flashes one.
    TrayIcon1 = new QSystemTrayIcon(Icons::application(), this);
    TrayIcon1->setToolTip(ProductName);
    TrayIcon1->setContextMenu(PopupMenuTray);
    SystemTray::KeepIconClickableOverModalWindows();
    // A double click is preceded by a click that already showed the window.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIcon1Click();
    });

    JvFormMagnet1 = new ScreenMagnet(this);

    Timer1 = new DayTimer(this);
    connect(Timer1, &DayTimer::timeout, this, &TForm1::Timer1Timer);

    connect(&m_core, &Organizer::textsChanged, this, &TForm1::ApplyTexts);
    connect(&m_core, &Organizer::alarmDue, this, &TForm1::AlarmyAlarm);
    // The task just added is the one a person goes on with (Ctrl+E, Del):
    // the selection follows it wherever the sort puts it, and a sort shows it.
    connect(&m_core, &Organizer::taskAdded, this, [this](TaskId id) {
        m_added = id;
        ListView1->selectTask(id);
    });
    connect(&m_core, &Organizer::rowsSorted, this, [this] {
        if (const QModelIndex shown = Shown->indexOfTask(ListView1->selectedTask()); shown.isValid())
            ListView1->scrollTo(shown);
    });
    // The view selects a neighbour of a removed row; every delete must start
    // from a row the person chose, so the cursor moves but nothing stays
    // selected.
    connect(Tasks, &TaskModel::rowsRemoved, ListView1, [this] { ListView1->clearSelection(); });
    connect(&m_core, &Organizer::saveFailed, this, [](const QString &kind, const QString &message) {
        AppException(kind, message);
    });
    connect(&m_core, &Organizer::copyKept, this, [this](const QString &text) { MessageBoxes::Inform(this, text); });
    connect(&m_core, &Organizer::datesUnreadable, this, [this](const QString &text) {
        MessageBoxes::Inform(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this, text);
    });
    connect(ListView1, &TaskListView::rowsPainted, this, &TForm1::ListView1AfterPaint);
    connect(ListView1, &TaskListView::doubleClickedAnywhere, this, &TForm1::ListView1DblClick);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });

    // At least the designed size: a wider window gives the task texts more
    // room; the list fills the rest.
    setMinimumSize(ClientWidth, MinClientHeight);
    resize(ClientWidth, MinClientHeight);
}

TForm1::~TForm1() = default;

void TForm1::SetDialogs(const Dialogs &dialogs) { m_dialogs = dialogs; }

void TForm1::ApplyTexts(const TextLookup &text)
{
    ApplyCommandTexts(*this, text);
    Tasks->setHeaderData(TaskModel::ColTask, Qt::Horizontal, text(TextId::ListViewTask));
    Tasks->setHeaderData(TaskModel::ColTermin, Qt::Horizontal, text(TextId::ListViewTermin));
    Tasks->setSpeechTexts(RowSpeechTexts::From(text));
    Tasks->setToolTipTexts(RowToolTipTexts::From(text));
    ListView1->setAccessibleName(text(TextId::ListViewName).simplified());
    ToolBar1->setAccessibleName(text(TextId::ToolBarName).simplified());
    FilterEdit->setAccessibleName(text(TextId::FilterFieldName).simplified());
    FilterEdit->setPlaceholderText(text(TextId::ToolButtonFilterHint).simplified());
    m_text = text;
    if (TrayIcon1)   // not made yet when the commands take their first texts
        TrayIcon1->setToolTip(TrayToolTip());
}

void TForm1::SetSync(SyncScheduler &sync)
{
    m_sync = &sync;
    connect(&sync, &SyncScheduler::statusChanged, this, [this] { TrayIcon1->setToolTip(TrayToolTip()); });
    // A balloon at the icon; with no icon shown the dialog's status line
    // still says it. Never a box: sync must not stop an alarm's window.
    connect(&sync, &SyncScheduler::tell, this, [this](const QString &message) {
        if (TrayIcon1->isVisible() && QSystemTrayIcon::supportsMessages())
            TrayIcon1->showMessage(ProductName, message, QSystemTrayIcon::Warning);
    });
}

QString TForm1::TrayToolTip() const
{
    if (!m_sync)
        return ProductName;
    const SyncScheduler::Status s = m_sync->status();
    if (!s.on)
        return ProductName;
    QStringList lines{ProductName};
    lines << (s.lastSuccess.isValid() ? FillText(m_text(TextId::SyncToolTipLast), DateTexts::DateTimeToStr(s.lastSuccess.toLocalTime()))
                                      : m_text(TextId::SyncToolTipNever));
    if (!s.lastError.isEmpty())
        lines << FillText(m_text(TextId::SyncToolTipError), s.lastError);
    // The error may quote a server: shown as written, never as markup.
    return PlainText::ToolTip(lines.join(QLatin1Char('\n')));
}

void TForm1::FormCreate()
{
    // The unexpected-error handler is already in place (the application
    // object); a failure in any step skips the rest of the sequence.
    Guarded([this] {
        setWindowTitle(windowTitle() + QLatin1Char(' ') + GetShortVersion(QCoreApplication::applicationFilePath()));

        {
            const IniFile ini(m_core.SettingsFilePath());
            QList<QRect> areas;
            for (const QScreen *screen : QGuiApplication::screens())
                areas.append(screen->availableGeometry());
            const WindowPlace::Opening place = WindowPlace::FromSettings(
                    ini, {ClientWidth, height(), MinClientHeight, FrameWidth, CaptionAndFrame},
                    QGuiApplication::primaryScreen()->size(), areas);
            move(place.topLeft);
            resize(place.clientWidth, place.clientHeight);
            m_core.ReadSettings(ini);
        }
        SetHideDone(m_core.Settings().HideDone);

        if (m_core.LoadTasks(Organizer::Binding::Later) == TaskFile::LoadResult::NotADataFile) {
            MessageBoxes::Show({.parent = this, .caption = NotADataFileCaption,
                                .text = NotADataFileText(QFileInfo(m_core.DataFilePath()).fileName()),
                                .icon = MessageBoxes::Icon::Error});
        }
        const SettingsRecord &settings = m_core.Settings();
        ApplyStayOnTop(settings.StayOnTop);
        ApplyTrayIcon(settings.TrayIcon);
        ApplyScreenMagnet(settings.ScreenMagnet);
        m_lastDate = Clock::today();
        m_core.SortRows();
        m_core.RebuildAlarms();
        m_firstShow = true;
    });
}

void TForm1::ListView1AfterPaint()
{
    // The rows are saved as they change; a drawing only checks the file, so
    // that a version put there from outside while we run is taken in as soon
    // as the person looks at the list, not only at the next change.
    m_core.SaveIfChanged();
}

void TForm1::AlarmyAlarm(TaskId task)
{
    const int i = Tasks->indexOf(task);
    if (i < 0)
        return;
    const TaskRow &row = Tasks->row(i);
    m_dialogs.Alarm->HandOver = {task, RowTexts::DueText(row), RowTexts::Text(row)};
    m_dialogs.Alarm->exec();
}

void TForm1::ApplyLanguage() { m_core.ApplyLanguage(); }

void TForm1::ApplyStayOnTop(bool on)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const Qt::WindowFlags flags = windowFlags() ^ Qt::WindowStaysOnTopHint;
    if (QWindow *native = windowHandle()) {
        // Changing a widget's flags hides it and may re-create its native
        // window, losing its place; the native window takes the new flags
        // as it is, where it is.
        overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TForm1::ApplyTrayIcon(bool on)
{
    m_minimizeToTray = on;
    TrayIcon1->setVisible(on);
    // Without the icon nothing could bring a window in the tray back.
    if (!on && m_inTray)
        ShowFromTray();
}

void TForm1::ApplyScreenMagnet(bool on) { JvFormMagnet1->setActive(on); }

void TForm1::HideToTray()
{
    // A window hidden into a tray that is not there (no notification area,
    // or its host not started yet) could never be brought back.
    if (!TrayIcon1->isVisible() || !SystemTray::Available())
        return;
    m_inTray = true;
    // A minimized window keeps that state while hidden: taking it away now
    // would have the window system map the window again.
    hide();
}

void TForm1::ShowFromTray()
{
    m_inTray = false;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // Qt waits a moment before it believes that a window lost the keyboard
    // focus. Hidden within that moment (minimized into the tray), the window
    // stays Qt's focus window while its widgets are deactivated; the focus
    // coming back is then no change to Qt, and no key would reach the list.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    // A dialog opened from the tray menu can be minimized while the window
    // is in the tray; brought back alone the window would sit blocked
    // behind a dialog that stays iconified.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this) {
        if (modal->isMinimized())
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        modal->show();
        modal->raise();
        modal->activateWindow();
    }
}

void TForm1::TrayIcon1Click() { ShowFromTray(); }

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Minimizing an open dialog iconifies its owner with it: the window then
    // stays minimized beside its dialog, as without the tray, rather than
    // leaving the dialog behind on its own.
    auto shouldHide = [this] {
        const QWidget *modal = QApplication::activeModalWidget();
        return isMinimized() && m_minimizeToTray && (!modal || modal == this);
    };
    if (event->type() == QEvent::WindowStateChange && shouldHide()) {
        // Hidden from within its own state change the window would be
        // unmapped while the window system is still iconifying it.
        QMetaObject::invokeMethod(this, [this, shouldHide] {
            if (shouldHide())
                HideToTray();
        }, Qt::QueuedConnection);
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_inTray = false;
        Guarded([this] { FormShow(); });
    }
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_firstPaint)
        return;
    m_firstPaint = false;
    // The side file of UIDs is read once the list is on the screen: nothing
    // the first paint shows needs a UID, and whatever needs one first binds
    // them itself.
    QMetaObject::invokeMethod(this, [this] { Guarded([this] { m_core.BindIdentities(); }); }, Qt::QueuedConnection);
}

void TForm1::FormShow()
{
    ApplyLanguage();
    if (m_firstShow) {
        m_core.SortRows();
        m_core.RebuildAlarms();
        m_firstShow = false;
        // Queued, so that the main window's own show does not wait for it.
        QMetaObject::invokeMethod(this, [this] { if (m_dialogs.Alarm) m_dialogs.Alarm->Prepare(); }, Qt::QueuedConnection);
        if (m_core.Settings().TrayIcon && m_core.Settings().TrayIconStart) {
            m_minimizeOnStart = true;
            Timer1->tickSoon();
        }
    }
    ListView1->setFocus();
}

void TForm1::Timer1Timer()
{
    Guarded([this] {
        const QDate today = Clock::today();
        if (today != m_lastDate)
            ListView1->viewport()->update();
        m_lastDate = today;
        if (m_minimizeOnStart) {
            HideToTray();
            m_minimizeOnStart = false;
        }
    });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool close = false;
    Guarded([&] { close = FormClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TForm1::FormClose()
{
    if (MessageBoxes::Show({.parent = this, .caption = ProductName, .text = m_core.Messages().ExitAppText + ExitQuestionTail,
                            .buttons = MessageBoxes::Buttons::OkCancel})
        != MessageBoxes::Result::Ok)
        return false;

    // Settings that cannot be written must not keep the program from ending:
    // the failure is logged and shown, and the exit goes on.
    Guarded([this] { m_core.WriteWindowAndSettings(Place()); });
    m_core.SaveTasks();
    return true;
}

Organizer::WindowPlace TForm1::Place() const
{
    return {x(), y(), height() + CaptionAndFrame, width() + FrameWidth};
}

void TForm1::EndSession()
{
    // Nobody can answer a box now: failures go to the error log only.
    // Without the dialogs (a failed start) the settings were never in force.
    m_core.WriteAtSessionEnd(m_dialogs.Set ? std::optional(Place()) : std::nullopt);
    m_sessionEnded = true;
    // exit() ends every event loop, an open dialog's too; quit() would first
    // ask each window to close, and ours would ask its question.
    QCoreApplication::exit(0);
}

void TForm1::NewTask()
{
    // The texts of the last edit stay in the hand-over (the editor in new
    // mode shows none of them); the task it named is no longer the one.
    m_dialogs.New->HandOver.DialogMode = DialogMode::New;
    m_dialogs.New->HandOver.Task = NoTask;
    m_added = NoTask;
    m_dialogs.New->exec();
    // A task the person just wrote is never hidden by what they typed to
    // find another one.
    if (m_added != NoTask && Tasks->indexOf(m_added) >= 0 && !Shown->indexOfTask(m_added).isValid()) {
        CloseFilter();
        ListView1->selectTask(m_added);
    }
}

void TForm1::ShowFilter()
{
    if (FilterEdit->isHidden())
        Shown->beginFilter();
    FilterEdit->show();
    FilterEdit->setFocus(Qt::ShortcutFocusReason);
    FilterEdit->selectAll();
}

void TForm1::CloseFilter()
{
    FilterEdit->clear();
    FilterEdit->hide();
    Shown->endFilter();
    ListView1->setFocus();
    // The task chosen in the filtered list stays chosen among all of them.
    if (const QModelIndex shown = Shown->indexOfTask(ListView1->selectedTask()); shown.isValid())
        ListView1->scrollTo(shown);
}

void TForm1::FilterToList()
{
    ListView1->setFocus();
    if (Shown->rowCount() > 0)
        ListView1->selectRow(ListView1->taskRow(Shown->index(0, TaskModel::ColTask)));
}

void TForm1::SetHideDone(bool on)
{
    m_core.SetHideDone(on);
    Shown->setHideDone(on);
    for (QAction *entry : {MenuHideDone, MenuTrayHideDone})
        if (entry && entry->isChecked() != on)
            entry->setChecked(on);
}

TaskId TForm1::SelectedTaskOrReport()
{
    const int row = ListView1->selectedRow();
    if (row < 0) {
        MessageBoxes::Show({.parent = this, .caption = ProductName, .text = m_core.Messages().NonSelectTaskText});
        return NoTask;
    }
    return Tasks->id(row);
}

void TForm1::EditSelectedTask()
{
    m_dialogs.New->HandOver.DialogMode = DialogMode::Edit;
    const TaskId task = SelectedTaskOrReport();
    if (task == NoTask)
        return;
    const TaskRow &r = Tasks->row(Tasks->indexOf(task));
    m_dialogs.New->HandOver = {DialogMode::Edit, task, RowTexts::Text(r), RowTexts::DueText(r),
                               RowTexts::AlarmDateText(r), RowTexts::AlarmTimeText(r)};
    m_dialogs.New->exec();
}

void TForm1::MenuNewClick() { NewTask(); }
void TForm1::MenuEditClick() { EditSelectedTask(); }

void TForm1::MenuDelClick()
{
    const TaskId task = SelectedTaskOrReport();
    if (task == NoTask)
        return;
    const TaskRow &r = Tasks->row(Tasks->indexOf(task));
    // An undated task is asked about by its text alone, not after a dash.
    const QString due = RowTexts::DueText(r);
    m_dialogs.Del->HandOver = {task, due.isEmpty() ? RowTexts::Text(r) : due + QStringLiteral(" - ") + RowTexts::Text(r)};
    m_dialogs.Del->exec();
}

void TForm1::MenuSetClick() { m_dialogs.Set->exec(); }
void TForm1::MenuTraySetClick() { m_dialogs.Set->exec(); }
void TForm1::MenuAboutClick() { m_dialogs.About->exec(); }
void TForm1::MenuSyncClick() { m_dialogs.Sync->exec(); }
void TForm1::MenuEndClick() { close(); }

void TForm1::MenuUndoClick()
{
    // What came back is shown selected, wherever the sort put it.
    const QList<TaskId> back = m_core.Undo();
    if (back.isEmpty())
        return;
    if (ListView1->selectTask(back.first()))
        ListView1->scrollTo(Shown->indexOfTask(back.first()));
}

void TForm1::MenuClearDoneClick()
{
    const int done = m_core.DoneCount();
    if (done == 0)
        return;
    const TextLookup text = m_core.Texts();
    if (MessageBoxes::Show({.parent = this, .caption = text(TextId::DelTitle),
                            .text = text(TextId::ClearDoneQuestion).arg(done),
                            .buttons = MessageBoxes::Buttons::OkCancel})
        != MessageBoxes::Result::Ok)
        return;
    m_core.ClearDone();
}

void TForm1::ListView1DblClick()
{
    Guarded([this] {
        if (ListView1->selectedRow() >= 0)
            EditSelectedTask();
        else
            NewTask();
    });
}
