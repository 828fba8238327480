#include "app/Unit1.h"
#include "alarms/Alarm.h"
#include "alarms/AlarmSchedule.h"
#include "app/Icons.h"
#include "app/TaskListView.h"
#include "app/Unit1Globals.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "platform/VersionRecord.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/About.h"
#include "support/AppException.h"
#include "support/ErrorLog.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskOrder.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace {
namespace Caption {
const QString New = QStringLiteral("Nová...");
const QString Edit = QStringLiteral("Editovať...");
const QString Del = QStringLiteral("Vymazať");
const QString Set = QStringLiteral("Nastavenie...");
const QString About = QStringLiteral("O aplikácii...");
const QString End = QStringLiteral("Koniec");
}
namespace Hint {
const QString New = QStringLiteral("Nová úloha");
const QString Edit = QStringLiteral("Editovať úlohu");
const QString Del = QStringLiteral("Vymazať úlohu");
const QString Set = QStringLiteral("Nastavenie aplikácie");
const QString About = QStringLiteral("O aplikácii");
const QString End = QStringLiteral("Koniec programu");
}
const QString ExitQuestionTail = QStringLiteral(" Tidemarkpost?");

constexpr int CommandIconSize = 16;
constexpr int ToolButtonSize = 23;
constexpr int ToolBarSeparatorWidth = 8;
constexpr int ToolBarBorder = 1;
constexpr int ToolBarIndent = 3;
constexpr int EdgeLineWidth = 2;

// The bar's own metrics: buttons side by side with no gaps or extra margins,
// separators as wide as we make them. The buttons keep the program's style.
class ToolBarMetrics : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ToolBarItemSpacing:
        case PM_ToolBarItemMargin:
        case PM_ToolBarFrameWidth:
            return 0;
        case PM_ToolBarSeparatorExtent:
            return ToolBarSeparatorWidth;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// Etched lines along the top and bottom edges of the bar, drawn over what
// the bar paints itself, so the bar stands apart from the title and the list.
class ToolBarEdges : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (m_painting)
            return false;   // the bar's own paint, sent from below
        auto *bar = static_cast<QWidget *>(watched);
        m_painting = true;
        QCoreApplication::sendEvent(bar, event);
        m_painting = false;
        QPainter painter(bar);
        const int w = bar->width(), h = bar->height();
        qDrawShadeLine(&painter, 0, 1, w - 1, 1, bar->palette(), true, 1, 0);   // y is the middle of the two lines
        qDrawShadeLine(&painter, 0, h - 1, w - 1, h - 1, bar->palette(), true, 1, 0);
        return true;
    }

private:
    bool m_painting = false;
};
}

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(ProductName);
    setWindowIcon(Icons::application());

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

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    connect(ListView1, &TaskListView::rowsPainted, this, &TForm1::ListView1AfterPaint);
    connect(ListView1, &TaskListView::dueDateUnconvertible, this, [](const QString &text) {
        AppException(EConvertError(QStringLiteral("'%1' is not a valid date").arg(text)));
    });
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
    auto action = [this](int icon, const QString &text, void (TForm1::*handler)()) {
        auto *a = new QAction(icon >= 0 ? Icons::command(icon) : QIcon(), text, this);
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return a;
    };

    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setIconSize(QSize(CommandIconSize, CommandIconSize));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    auto *barStyle = new ToolBarMetrics;
    barStyle->setParent(ToolBar1);
    ToolBar1->setStyle(barStyle);
    // Edge lines of 2 pixels and a border of 1 around the buttons; the rest
    // of the height is shared above and below them.
    const int spareHeight = ToolBarHeight - ToolButtonSize - 2 * (EdgeLineWidth + ToolBarBorder);
    const int top = EdgeLineWidth + ToolBarBorder + spareHeight / 2;
    ToolBar1->layout()->setContentsMargins(ToolBarBorder + ToolBarIndent, top, ToolBarBorder,
                                           ToolBarHeight - ToolButtonSize - top);
    ToolBar1->installEventFilter(new ToolBarEdges(ToolBar1));
    ToolButton1 = action(0, Hint::New, &TForm1::MenuNewClick);
    ToolButton2 = action(1, Hint::Edit, &TForm1::MenuEditClick);
    ToolButton3 = action(2, Hint::Del, &TForm1::MenuDelClick);
    ToolButton5 = action(3, Hint::Set, &TForm1::MenuSetClick);
    ToolButton7 = action(4, Hint::About, &TForm1::MenuAboutClick);
    ToolButton8 = action(5, Hint::End, &TForm1::MenuEndClick);
    // Icons only: the texts become the tooltips.
    ToolBar1->addActions({ToolButton1, ToolButton2, ToolButton3});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ToolButton5);
    ToolBar1->addSeparator();
    ToolBar1->addActions({ToolButton7, ToolButton8});
    for (QAction *a : ToolBar1->actions()) {
        QWidget *w = ToolBar1->widgetForAction(a);
        if (a->isSeparator())
            w->setFixedWidth(ToolBarSeparatorWidth);
        else
            w->setFixedSize(ToolButtonSize, ToolButtonSize);
    }

    PopupMenu1 = new QMenu(this);
    MenuNew = action(0, Caption::New, &TForm1::MenuNewClick);
    MenuEdit = action(1, Caption::Edit, &TForm1::MenuEditClick);
    MenuDel = action(2, Caption::Del, &TForm1::MenuDelClick);
    MenuSet = action(3, Caption::Set, &TForm1::MenuSetClick);
    MenuAbout = action(4, Caption::About, &TForm1::MenuAboutClick);
    MenuEnd = action(5, Caption::End, &TForm1::MenuEndClick);
    MenuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    MenuDel->setShortcut(QKeySequence(Qt::Key_Delete));
    MenuEnd->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    PopupMenu1->addActions({MenuNew, MenuEdit, MenuDel});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(MenuSet);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({MenuAbout, MenuEnd});
    // The shortcuts act while the focus is in the list; an open in-place
    // editor takes its keys first.
    for (QAction *a : {MenuNew, MenuEdit, MenuDel, MenuEnd}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        ListView1->addAction(a);
    }

    PopupMenuTray = new QMenu(this);
    MenuTrayNew = action(0, Caption::New, &TForm1::MenuNewClick);
    MenuTrayEdit = action(-1, Caption::Edit, nullptr);
    MenuTrayDel = action(-1, Caption::Del, nullptr);
    MenuTraySet = action(3, Caption::Set, &TForm1::MenuTraySetClick);
    MenuTrayAbout = action(4, Caption::About, &TForm1::MenuAboutClick);
    MenuTrayEnd = action(5, Caption::End, &TForm1::MenuEndClick);
    MenuTrayEdit->setEnabled(false);
    MenuTrayDel->setEnabled(false);
    PopupMenuTray->addActions({MenuTrayNew, MenuTrayEdit, MenuTrayDel});
    PopupMenuTray->addSeparator();
    PopupMenuTray->addAction(MenuTraySet);
    PopupMenuTray->addSeparator();
    PopupMenuTray->addActions({MenuTrayAbout, MenuTrayEnd});
}

void TForm1::FormCreate()
{
    // Step 1 (the handler) is the application object's; a failure in any
    // later step skips the rest of the sequence.
    Guarded([this] {
        setWindowTitle(windowTitle() + QLatin1Char(' ') + GetShortVersion(QCoreApplication::applicationFilePath()));

        {
            const IniFile ini(SettingsFilePath());
            const QSize screen = QGuiApplication::primaryScreen()->size();
            const int outerWidth = width() + FrameWidth;
            const int outerHeight = height() + CaptionAndFrame;
            const int left = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, (screen.width() - outerWidth) / 2);
            move(left, y());
            const int top = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, (screen.height() - outerHeight) / 2);
            move(x(), top);
            const int stored = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, MinClientHeight + CaptionAndFrame);
            // In 64 bits: a stored height near the smallest int must not wrap.
            resize(ClientWidth, int(qMax<qint64>(qint64(stored) - CaptionAndFrame, MinClientHeight)));
            AssignSettings(SettingsFile::ReadSettingsSection(ini));
        }

        LoadTasks(*Tasks, DataFilePath());
        ApplyStayOnTop(StayOnTop);
        ApplyTrayIcon(TrayIcon);
        ApplyScreenMagnet(ScreenMagnet);
        LastDate = Clock::today();
        SortRows();
        RebuildAlarms();
        FirstShow = true;
    });
}

void TForm1::LoadTasks(TaskModel &list, const QString &path)
{
    const TaskFile::LoadResult result = TaskFile::Load(list, path);
    if (result == TaskFile::LoadResult::Loaded && &list == Tasks)
        saver(path).Adopt();
    if (result == TaskFile::LoadResult::NotADataFile) {
        MessageBoxes::Request box;
        box.parent = this;
        box.caption = TaskFile::NotADataFileCaption;
        box.text = TaskFile::NotADataFileText(QFileInfo(path).fileName());
        box.icon = MessageBoxes::Icon::Error;
        MessageBoxes::Show(box);
    }
}

TaskSaver &TForm1::saver(const QString &path)
{
    if (!m_saver || m_saver->path() != path)
        m_saver = std::make_unique<TaskSaver>(*Tasks, path);
    return *m_saver;
}

void TForm1::SaveTasks(const QString &path) { saver(path).Save(); }

void TForm1::ListView1AfterPaint()
{
    Guarded([this] { saver(DataFilePath()).SaveIfChanged(); });
}

void TForm1::SortRows() { TaskOrder::SortRows(*Tasks, NoTerminSortEnd); }

void TForm1::RebuildAlarms()
{
    Alarmy->setActive(false);
    Alarmy->Clear();
    for (int i = 0; i < Tasks->count(); ++i) {
        const TaskRow &row = Tasks->row(i);
        if (row.Checked || row.SubItems.value(TaskRow::AlarmDate).isEmpty())
            continue;
        AlarmItem &item = Alarmy->Add();
        item.Name = QString::number(i);
        item.Time = DateTexts::StrToDateTime(TextCodec::decode(row.SubItems.value(TaskRow::AlarmDate)) + QLatin1Char(' ')
                                             + TextCodec::decode(row.SubItems.value(TaskRow::AlarmTime)));
    }
    Alarmy->setActive(true);
}

void TForm1::AlarmyAlarm(AlarmSchedule *, const AlarmItem &Alarm, const QDateTime &)
{
    AlarmRow = Alarm.Name.toInt();
    if (AlarmRow < 0 || AlarmRow >= Tasks->count())
        return;   // the schedule always names a row; guard against a stale name all the same
    const TaskRow &row = Tasks->row(AlarmRow);
    AlarmTermin = TextCodec::decode(row.SubItems.value(TaskRow::Termin));
    AlarmText = TextCodec::decode(row.Caption);
    AlarmBox->exec();
}

void TForm1::ApplyLanguage()
{
    // The language files come later; until then the built-in texts.
    NewTitleText = BuiltinText::NewTitle;
    EditTitleText = BuiltinText::EditTitle;
    ErrorText = BuiltinText::Error;
    NonSelectTaskText = BuiltinText::NonSelectTask;
    ExitAppText = BuiltinText::ExitApp;
}

void TForm1::ApplyStayOnTop(bool on)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

// The tray icon and snapping come with their own work; until then these
// keep their places in start-up and the timer and do nothing.
void TForm1::ApplyTrayIcon(bool) {}
void TForm1::ApplyScreenMagnet(bool) {}

// Without a tray icon to click, a hidden main window could not be brought
// back: the window stays as it is until the icon exists.
void TForm1::HideToTray() {}

void TForm1::ShowFromTray()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TForm1::FormShow()
{
    ApplyLanguage();
    if (FirstShow) {
        SortRows();
        RebuildAlarms();
        FirstShow = false;
        if (TrayIcon && TrayIconStart)
            MinimizeOnStart = true;
    }
    ListView1->setFocus();
}

void TForm1::Timer1Timer()
{
    Guarded([this] {
        const QDate today = Clock::today();
        if (today != LastDate)
            ListView1->viewport()->update();
        LastDate = today;
        if (MinimizeOnStart) {
            HideToTray();
            MinimizeOnStart = false;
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
    MessageBoxes::Request question;
    question.parent = this;
    question.caption = ProductName;
    question.text = ExitAppText + ExitQuestionTail;
    question.buttons = MessageBoxes::Buttons::OkCancel;
    if (MessageBoxes::Show(question) != MessageBoxes::Result::Ok)
        return false;

    WriteWindowAndSettings();
    SaveTasks(DataFilePath());
    return true;
}

void TForm1::WriteWindowAndSettings()
{
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, x());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, y());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, height() + CaptionAndFrame);
    SettingsFile::WriteSettingsSection(ini, SetBox->SettingsFromControls());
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
    // exit() ends every event loop, an open dialog's too; quit() would first
    // ask each window to close, and ours would ask its question.
    QCoreApplication::exit(0);
}

void TForm1::NewTask()
{
    DialogMode = DialogModeNew;
    NewBox->exec();
}

int TForm1::SelectedRowOrReport()
{
    const int row = ListView1->selectedRow();
    if (row < 0) {
        MessageBoxes::Request box;
        box.parent = this;
        box.caption = ProductName;
        box.text = NonSelectTaskText;
        MessageBoxes::Show(box);
    }
    return row;
}

void TForm1::EditSelectedTask()
{
    DialogMode = DialogModeEdit;
    const int row = SelectedRowOrReport();
    if (row < 0)
        return;
    const TaskRow &r = Tasks->row(row);
    EditText = TextCodec::decode(r.Caption);
    EditTermin = TextCodec::decode(r.SubItems.value(TaskRow::Termin));
    EditAlarmDate = TextCodec::decode(r.SubItems.value(TaskRow::AlarmDate));
    EditAlarmTime = TextCodec::decode(r.SubItems.value(TaskRow::AlarmTime));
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
    DeleteText = TextCodec::decode(r.SubItems.value(TaskRow::Termin)) + QStringLiteral(" - ") + TextCodec::decode(r.Caption);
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
