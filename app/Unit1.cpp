#include "app/Unit1.h"
#include "alarms/AlarmSchedule.h"
#include "app/Commands.h"
#include "widgets/Accessible.h"
#include "widgets/Icons.h"
#include "app/TaskListView.h"
#include "app/ToolBarEdges.h"
#include "app/ToolBarMetrics.h"
#include "app/Unit1Globals.h"
#include "app/WindowPlace.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"
#include "i18n/Language.h"
#include "i18n/QtTranslations.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DayTimer.h"
#include "platform/DateTexts.h"
#include "platform/IniFile.h"
#include "platform/VersionRecord.h"
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "support/AppException.h"
#include "support/ProgramFolder.h"
#include "tasks/RowSpeech.h"
#include "tasks/RowTexts.h"
#include "support/ErrorLog.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskOrder.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PlainText.h"
#include "widgets/ScreenMagnet.h"
#include "widgets/SystemTray.h"
#include <QApplication>
#include <QCloseEvent>
#include <QTextDocument>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QTimer>
#include <QAccessibleWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The tray menu's edit and delete entries are never enabled, and no language
// changes their captions.
const QString TrayEditCaption = QStringLiteral("Editovať...");
const QString TrayDelCaption = QStringLiteral("Vymazať");
const QString ExitQuestionTail = QStringLiteral(" Tidemarkpost?");

// The box for a file that is no data file (%1: its name).
const QString NotADataFileCaption = QStringLiteral("I/O Error");
QString NotADataFileText(const QString &name) { return QStringLiteral("\"%1\" nie je súbor s dátami!").arg(name); }

constexpr int CommandIconSize = 16;
constexpr int ToolButtonSize = 23;
constexpr int ToolBarBorder = 1;
constexpr int ToolBarIndent = 3;

// The actions of the three command surfaces, in the order of the command table.
struct CommandSurfaces {
    std::array<QAction **, CommandCount> buttons, entries, trayEntries;
};

// The main window is a plain widget, which assistive technology would see as
// a filler: it is the program's window.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm1") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

CommandSurfaces surfacesOf(TForm1 &f)
{
    return {{&f.ToolButton1, &f.ToolButton2, &f.ToolButton3, &f.ToolButton5, &f.ToolButton7, &f.ToolButton8},
            {&f.MenuNew, &f.MenuEdit, &f.MenuDel, &f.MenuSet, &f.MenuAbout, &f.MenuEnd},
            {&f.MenuTrayNew, &f.MenuTrayEdit, &f.MenuTrayDel, &f.MenuTraySet, &f.MenuTrayAbout, &f.MenuTrayEnd}};
}
}

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Window)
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

    Tasks = new TaskModel(this);
    Tasks->setBellIcons(Icons::bellYellow(), Icons::bellGrey());

    ToolBar1 = new QToolBar(this);
    ListView1 = new TaskListView(this);
    ListView1->setFont(listFont);
    ListView1->setTaskModel(Tasks);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(ListView1, 1);

    buildCommands();

    Alarmy = new AlarmSchedule(this);
    Alarmy->OnAlarm = [this](AlarmSchedule *s, const AlarmItem &a, const QDateTime &t) { AlarmyAlarm(s, a, t); };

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

    connect(Tasks, &TaskModel::revised, this, &TForm1::SaveSoon);
    connect(ListView1, &TaskListView::rowsPainted, this, &TForm1::ListView1AfterPaint);
    connect(ListView1, &TaskListView::doubleClickedAnywhere, this, &TForm1::ListView1DblClick);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });

    // Fixed width, height at least the designed one; the list fills the rest.
    setFixedWidth(ClientWidth);
    setMinimumHeight(MinClientHeight);
    resize(ClientWidth, MinClientHeight);
}

TForm1::~TForm1() = default;

QString TForm1::DataFilePath() const { return ProgramFolder() + TaskFile::FileName; }
QString TForm1::SettingsFilePath() const { return ProgramFolder() + SettingsFile::FileName; }

void TForm1::buildCommands()
{
    auto action = [this](int icon, void (TForm1::*handler)()) {
        auto *a = new QAction(icon >= 0 ? Icons::command(icon) : QIcon(), QString(), this);
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return a;
    };

    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setIconSize(QSize(CommandIconSize, CommandIconSize));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);   // the hints become the tooltips
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    auto *barStyle = new ToolBarMetrics;
    barStyle->setParent(ToolBar1);
    ToolBar1->setStyle(barStyle);
    // Edge lines of 2 pixels and a border of 1 around the buttons; the rest
    // of the height is shared above and below them.
    const int edges = ToolBarEdges::LineWidth + ToolBarBorder;
    const int spareHeight = ToolBarHeight - ToolButtonSize - 2 * edges;
    const int top = edges + spareHeight / 2;
    ToolBar1->layout()->setContentsMargins(ToolBarBorder + ToolBarIndent, top, ToolBarBorder,
                                           ToolBarHeight - ToolButtonSize - top);
    ToolBar1->installEventFilter(new ToolBarEdges(ToolBar1));

    PopupMenu1 = new QMenu(this);
    PopupMenuTray = new QMenu(this);
    const CommandSurfaces surfaces = surfacesOf(*this);
    for (int i = 0; i < CommandCount; ++i) {
        const Command &c = Commands()[i];
        QAction *button = *surfaces.buttons[i] = action(c.icon, c.handler);
        QAction *entry = *surfaces.entries[i] = action(c.icon, c.handler);
        // A tray entry without a handler stays disabled, without its icon.
        QAction *trayEntry = *surfaces.trayEntries[i] = action(c.trayHandler ? c.icon : -1, c.trayHandler);
        trayEntry->setEnabled(c.trayHandler != nullptr);
        ToolBar1->addAction(button);
        PopupMenu1->addAction(entry);
        PopupMenuTray->addAction(trayEntry);
        if (!c.shortcut.isEmpty()) {
            // The shortcuts act while the focus is in the list; an open
            // in-place editor takes its keys first.
            entry->setShortcut(c.shortcut);
            entry->setShortcutContext(Qt::WidgetShortcut);
            ListView1->addAction(entry);
        }
        if (c.separatorAfter) {
            ToolBar1->addSeparator();
            PopupMenu1->addSeparator();
            PopupMenuTray->addSeparator();
        }
    }
    // While a modal window is open the icon still answers (a click brings
    // that window forward), but a command from its menu would open a second
    // dialog over the first, on the rows the first one works on: the entries
    // wait until it is closed.
    connect(PopupMenuTray, &QMenu::aboutToShow, this, [this] {
        const bool free = !QApplication::activeModalWidget();
        const CommandSurfaces surfaces = surfacesOf(*this);
        for (int i = 0; i < CommandCount; ++i)
            (*surfaces.trayEntries[i])->setEnabled(free && Commands()[i].trayHandler != nullptr);
    });
    MenuTrayEdit->setText(TrayEditCaption);
    MenuTrayDel->setText(TrayDelCaption);
    for (QAction *a : ToolBar1->actions()) {
        QWidget *w = ToolBar1->widgetForAction(a);
        if (a->isSeparator())
            w->setFixedWidth(ToolBarMetrics::SeparatorWidth);
        else
            w->setFixedSize(ToolButtonSize, ToolButtonSize);
    }
    ApplyTexts(BuiltinTexts);
}

void TForm1::ApplyTexts(const TextLookup &text)
{
    const CommandSurfaces surfaces = surfacesOf(*this);
    for (int i = 0; i < CommandCount; ++i) {
        const Command &c = Commands()[i];
        const QString caption = text(c.caption);
        (*surfaces.entries[i])->setText(caption);
        if (c.trayHandler)
            (*surfaces.trayEntries[i])->setText(caption);
        QAction *button = *surfaces.buttons[i];
        button->setText(text(c.hint));
        // The tool tip is the button's text, which a language file gives.
        button->setToolTip(QString());
        PlainText::SetToolTip(button, button->toolTip());
    }
    Tasks->setHeaderData(TaskModel::ColTask, Qt::Horizontal, text(TextId::ListViewTask));
    Tasks->setHeaderData(TaskModel::ColTermin, Qt::Horizontal, text(TextId::ListViewTermin));
    Tasks->setSpeechTexts(RowSpeechTexts::From(text));
    ListView1->setAccessibleName(text(TextId::ListViewName).simplified());
    ToolBar1->setAccessibleName(text(TextId::ToolBarName).simplified());
}

void TForm1::FormCreate()
{
    // The unexpected-error handler is already in place (the application
    // object); a failure in any step skips the rest of the sequence.
    Guarded([this] {
        setWindowTitle(windowTitle() + QLatin1Char(' ') + GetShortVersion(QCoreApplication::applicationFilePath()));

        {
            const IniFile ini(SettingsFilePath());
            const QPoint centred = WindowPlace::Centred(QGuiApplication::primaryScreen()->size(),
                                                        QSize(width() + FrameWidth, height() + CaptionAndFrame));
            move(ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, centred.x()), y());
            move(x(), ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, centred.y()));
            const int stored = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, MinClientHeight + CaptionAndFrame);
            resize(ClientWidth, WindowPlace::ClientHeight(stored, CaptionAndFrame, MinClientHeight));
            QList<QRect> areas;
            for (const QScreen *screen : QGuiApplication::screens())
                areas.append(screen->availableGeometry());
            // The caption is the outer height's extra less the bottom edge of the frame.
            const auto reachable = WindowPlace::Reachable(pos(), QSize(width() + FrameWidth, height() + CaptionAndFrame),
                                                          areas, CaptionAndFrame - FrameWidth / 2);
            if (reachable) {
                move(reachable->topLeft());
                resize(ClientWidth, WindowPlace::ClientHeight(reachable->height(), CaptionAndFrame, MinClientHeight));
            }
            Settings = SettingsFile::ReadSettingsSection(ini);
        }

        LoadTasks(*Tasks, DataFilePath());
        ApplyStayOnTop(Settings.StayOnTop);
        ApplyTrayIcon(Settings.TrayIcon);
        ApplyScreenMagnet(Settings.ScreenMagnet);
        Lifecycle.LastDate = Clock::today();
        SortRows();
        RebuildAlarms();
        Lifecycle.FirstShow = true;
    });
}

void TForm1::LoadTasks(TaskModel &list, const QString &path)
{
    // The shown list's saver learns what its first save must keep aside.
    const bool shown = &list == Tasks;
    const TaskFile::LoadResult result = shown ? saver(path).Load() : TaskFile::Load(list, path);
    if (result == TaskFile::LoadResult::Loaded && shown)
        saver(path).Adopt();
    if (result == TaskFile::LoadResult::NotADataFile) {
        MessageBoxes::Request box;
        box.parent = this;
        box.caption = NotADataFileCaption;
        box.text = NotADataFileText(QFileInfo(path).fileName());
        box.icon = MessageBoxes::Icon::Error;
        MessageBoxes::Show(box);
    }
}

TaskSaver &TForm1::saver(const QString &path)
{
    if (!m_saver || m_saver->path() != path) {
        m_saver = std::make_unique<TaskSaver>(*Tasks, path);
        m_saver->setOnKept([this](const TaskFile::KeptCopy &kept) { TellKeptCopy(kept); });
    }
    return *m_saver;
}

void TForm1::TellKeptCopy(const TaskFile::KeptCopy &kept)
{
    // A version from outside with tasks to add is merged; one that gave
    // none (no data file, or only a part of one) was kept as it was.
    const bool merged = kept.kind == TaskFile::KeptCopy::Outside && kept.addedRows > 0;
    // Logged at once: a save at exit ends the program before any box shows.
    const QString line = merged ? QStringLiteral("%1 was not the version last read or written here; kept as %2, %3 of its tasks added")
                                      .arg(kept.file, kept.copy)
                                      .arg(kept.addedRows)
                                : QStringLiteral("%1 could not be read whole; kept as %2").arg(kept.file, kept.copy);
    ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                     ErrorLog::FormatLine(Clock::now(), QStringLiteral("DataFileKept"), line));
    // A save runs inside a paint or a dialog's handler: the rows are sorted
    // and the box shown after it.
    QMetaObject::invokeMethod(
        this,
        [this, kept, merged] {
            if (merged) {
                SortRows();
                RebuildAlarms();
            }
            QString pattern = merged ? Messages.DataFileMergedText : Messages.DataFileKeptText;
            if (pattern.isEmpty())   // before the first show applies a language
                pattern = Texts::Builtin(merged ? TextId::DataFileMerged : TextId::DataFileKept);
            MessageBoxes::Request box;
            box.parent = this;
            box.caption = ProductName;
            box.text = RowSpeech::Fill(pattern, kept.file, kept.copy);
            box.icon = MessageBoxes::Icon::Information;
            MessageBoxes::Show(box);
        },
        Qt::QueuedConnection);
}

void TForm1::SaveTasks(const QString &path) { saver(path).Save(); }

void TForm1::SaveSoon()
{
    // Every change is written as it is made, whether the window is shown,
    // hidden in the tray or minimized: a change that waited for the list to
    // be drawn would be lost with a crash or a killed session. Queued, so
    // that one operation's several row changes (append, sort, ...) give one
    // write; failures are reported once per kind by the saver.
    if (m_savePending)
        return;
    m_savePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_savePending = false;
        SaveIfChanged();
    }, Qt::QueuedConnection);
}

void TForm1::SaveIfChanged()
{
    bool wrote = false;
    if (!Guarded([&] { wrote = saver(DataFilePath()).SaveIfChanged(); })) {
        m_saveFailed = true;
        Timer1->tickSoon();
    } else if (wrote) {
        m_saveFailed = false;
    }
}

void TForm1::ListView1AfterPaint()
{
    // The rows are saved as they change; a drawing only checks the file, so
    // that a version put there from outside while we run is taken in as soon
    // as the person looks at the list, not only at the next change.
    SaveIfChanged();
}

void TForm1::RetryFailedSave()
{
    // A change whose save failed (the folder not writable, the disk full)
    // is written once the cause is gone, without waiting for another change:
    // tried again at each tick soon after, a second apart. The failure was
    // reported when it happened; the exit reports it again.
    if (!m_saveFailed)
        return;
    try {
        saver(DataFilePath()).Save();
        m_saveFailed = false;
    } catch (const Exception &) {
        Timer1->tickSoon();
    }
}

const TaskModel &TForm1::Rows() const { return *Tasks; }
int TForm1::SelectedRow() const { return ListView1->selectedRow(); }
int TForm1::AppendRow(const TaskRow &row)
{
    const int i = Tasks->appendRow(row);
    // The task just added is the one a person goes on with (Ctrl+E, Del);
    // the selection follows it wherever the sort puts it.
    ListView1->selectRow(i);
    return i;
}
void TForm1::SetRow(int i, const TaskRow &row) { Tasks->setRow(i, row); }
void TForm1::RemoveRow(int i)
{
    Tasks->removeTask(i);
    // The view selects a neighbour of the removed row; every delete must
    // start from a row the person chose, so the cursor moves but nothing
    // stays selected.
    ListView1->clearSelection();
}

void TForm1::SortRows()
{
    TaskOrder::SortRows(*Tasks, Settings.NoTerminSortEnd);
    // A task added or edited may have moved out of sight: show it.
    if (const int selected = ListView1->selectedRow(); selected >= 0)
        ListView1->scrollTo(Tasks->index(selected, TaskModel::ColTask));
}

void TForm1::RebuildAlarms()
{
    Alarmy->setActive(false);
    Alarmy->Clear();
    QList<int> unreadableAlarms;
    for (int i = 0; i < Tasks->count(); ++i) {
        const TaskRow &row = Tasks->row(i);
        if (row.Checked || !RowTexts::HasAlarm(row))
            continue;
        // An alarm that does not read is left out, never the whole schedule:
        // every other alarm still rings.
        const std::optional<QDateTime> moment = RowTexts::ReadAlarmMoment(row);
        if (!moment) {
            unreadableAlarms.append(i);
            continue;
        }
        AlarmItem &item = Alarmy->Add();
        item.Name = QString::number(i);
        item.Time = *moment;
    }
    Alarmy->setActive(true);
    ReportUnreadableDates(unreadableAlarms);
}

void TForm1::ReportUnreadableDates(const QList<int> &unreadableAlarms)
{
    // The schedule is rebuilt after every edit: the rows are looked at again
    // only when they changed, and each distinct due-date text is read once
    // (many tasks share a date).
    if (m_reportedRevision == Tasks->revision())
        return;
    m_reportedRevision = Tasks->revision();
    QHash<QByteArray, bool> dueReads;
    QByteArray lastTermin;
    bool lastDueUnreadable = false;
    qsizetype nextAlarm = 0;
    int dates = 0;
    for (int i = 0; i < Tasks->count(); ++i) {
        const TaskRow &row = Tasks->row(i);
        const bool alarmUnreadable = nextAlarm < unreadableAlarms.size() && unreadableAlarms.at(nextAlarm) == i;
        nextAlarm += alarmUnreadable;
        // A done task shows no due date's colour and rings no alarm, so what
        // its dates hold changes nothing the person sees.
        if (row.Checked)
            continue;
        // Sorted rows mostly repeat the due date of the row before.
        const QByteArray termin = row.SubItems.value(TaskRow::Termin);
        if (termin != lastTermin && !termin.isEmpty()) {
            auto known = dueReads.constFind(termin);
            if (known == dueReads.cend())
                known = dueReads.insert(termin, RowTexts::DueDate(row).has_value());
            lastDueUnreadable = !*known;
        } else if (termin.isEmpty()) {
            lastDueUnreadable = false;
        }
        lastTermin = termin;
        const bool dueUnreadable = lastDueUnreadable;
        if (!dueUnreadable && !alarmUnreadable)
            continue;
        const QStringList unreadable = RowTexts::UnreadableDates(row);
        if (unreadable.isEmpty())
            continue;
        dates += int(unreadable.size());
        const QString message = QStringLiteral("Dates that do not read in the task \"%1\": %2")
                                    .arg(RowTexts::Text(row).simplified(), unreadable.join(QStringLiteral("; ")));
        if (!m_loggedUnreadable.contains(message)) {
            m_loggedUnreadable.insert(message);
            ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                             ErrorLog::FormatLine(Clock::now(), QStringLiteral("EConvertError"), message));
        }
    }
    if (dates == 0 || m_toldUnreadable)
        return;
    m_toldUnreadable = true;
    // Told once the window is up and the language texts are on it.
    QTimer::singleShot(0, this, [this, dates] {
        MessageBoxes::Request box;
        box.parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
        box.caption = ProductName;
        const QString text = Messages.UnreadableDatesText.isEmpty() ? Texts::Builtin(TextId::UnreadableDates)
                                                                    : Messages.UnreadableDatesText;
        box.text = text.arg(dates);
        box.icon = MessageBoxes::Icon::Information;
        MessageBoxes::Show(box);
    });
}

void TForm1::AlarmyAlarm(AlarmSchedule *, const AlarmItem &Alarm, const QDateTime &)
{
    AlarmHandOver &handOver = AlarmBox->HandOver;
    handOver.AlarmRow = Alarm.Name.toInt();
    if (handOver.AlarmRow < 0 || handOver.AlarmRow >= Tasks->count())
        return;   // the schedule always names a row; guard against a stale name all the same
    const TaskRow &row = Tasks->row(handOver.AlarmRow);
    handOver.AlarmTermin = RowTexts::DueText(row);
    handOver.AlarmText = RowTexts::Text(row);
    AlarmBox->exec();
}

void TForm1::ApplyLanguage()
{
    // Read afresh at every call, so an edited file shows at the next show
    // and a key the file lacks goes back to its built-in text.
    QtTranslations::Use(Settings.Language);
    const LanguageTexts language(Language::FilePath(Settings.Language));
    const TextLookup text = language.lookup();
    ApplyTexts(text);
    if (NewBox)
        NewBox->ApplyTexts(text);
    if (SetBox)
        SetBox->ApplyTexts(text);
    if (DelBox)
        DelBox->ApplyTexts(text);
    if (AlarmBox)
        AlarmBox->ApplyTexts(text);
    Messages.ApplyTexts(text);
}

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

void TForm1::FormShow()
{
    ApplyLanguage();
    if (Lifecycle.FirstShow) {
        SortRows();
        RebuildAlarms();
        Lifecycle.FirstShow = false;
        // Queued, so that the main window's own show does not wait for it.
        QMetaObject::invokeMethod(this, [] { if (AlarmBox) AlarmBox->Prepare(); }, Qt::QueuedConnection);
        if (Settings.TrayIcon && Settings.TrayIconStart) {
            Lifecycle.MinimizeOnStart = true;
            Timer1->tickSoon();
        }
    }
    ListView1->setFocus();
}

void TForm1::Timer1Timer()
{
    Guarded([this] {
        const QDate today = Clock::today();
        if (today != Lifecycle.LastDate)
            ListView1->viewport()->update();
        Lifecycle.LastDate = today;
        if (Lifecycle.MinimizeOnStart) {
            HideToTray();
            Lifecycle.MinimizeOnStart = false;
        }
        RetryFailedSave();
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
    MessageBoxes::Request question;
    question.parent = this;
    question.caption = ProductName;
    question.text = Messages.ExitAppText + ExitQuestionTail;
    question.buttons = MessageBoxes::Buttons::OkCancel;
    if (MessageBoxes::Show(question) != MessageBoxes::Result::Ok)
        return false;

    // Settings that cannot be written must not keep the program from ending:
    // the failure is logged and shown, and the exit goes on.
    Guarded([this] { WriteWindowAndSettings(); });
    SaveTasks(DataFilePath());
    return true;
}

void TForm1::WriteWindowAndSettings()
{
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, x());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, y());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, height() + CaptionAndFrame);
    SettingsFile::WriteSettingsSection(ini, SetBox->SettingsInForce());
    ini.UpdateFile();
}

void TForm1::EndSession()
{
    // Nobody can answer a box now: failures go to the error log only, and
    // each file is tried whatever became of the other.
    const auto logOnly = [](const auto &write) {
        try {
            write();
        } catch (const Exception &e) {
            ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                             ErrorLog::FormatLine(Clock::now(), QString::fromLatin1(e.className()), e.message()));
        }
    };
    if (SetBox)   // without the dialogs (a failed start) there is nothing to write from
        logOnly([this] { WriteWindowAndSettings(); });
    logOnly([this] { SaveTasks(DataFilePath()); });
    m_sessionEnded = true;
    // exit() ends every event loop, an open dialog's too; quit() would first
    // ask each window to close, and ours would ask its question.
    QCoreApplication::exit(0);
}

void TForm1::NewTask()
{
    NewBox->HandOver.DialogMode = DialogMode::New;
    NewBox->exec();
}

int TForm1::SelectedRowOrReport()
{
    const int row = ListView1->selectedRow();
    if (row < 0) {
        MessageBoxes::Request box;
        box.parent = this;
        box.caption = ProductName;
        box.text = Messages.NonSelectTaskText;
        MessageBoxes::Show(box);
    }
    return row;
}

void TForm1::EditSelectedTask()
{
    NewBox->HandOver.DialogMode = DialogMode::Edit;
    const int row = SelectedRowOrReport();
    if (row < 0)
        return;
    const TaskRow &r = Tasks->row(row);
    NewBox->HandOver = {DialogMode::Edit, RowTexts::Text(r), RowTexts::DueText(r), RowTexts::AlarmDateText(r),
                        RowTexts::AlarmTimeText(r)};
    NewBox->exec();
}

void TForm1::MenuNewClick() { NewTask(); }
void TForm1::MenuEditClick() { EditSelectedTask(); }

void TForm1::MenuDelClick()
{
    const int row = SelectedRowOrReport();
    if (row < 0)
        return;
    const TaskRow &r = Tasks->row(row);
    // An undated task is asked about by its text alone, not after a dash.
    const QString due = RowTexts::DueText(r);
    DelBox->HandOver.DeleteText = due.isEmpty() ? RowTexts::Text(r) : due + QStringLiteral(" - ") + RowTexts::Text(r);
    DelBox->exec();
}

void TForm1::MenuSetClick() { SetBox->exec(); }
void TForm1::MenuTraySetClick() { SetBox->exec(); }
void TForm1::MenuAboutClick() { AboutBox->exec(); }
void TForm1::MenuEndClick() { close(); }

void TForm1::ListView1DblClick()
{
    Guarded([this] {
        if (ListView1->selectedRow() >= 0)
            EditSelectedTask();
        else
            NewTask();
    });
}
