// The main window's commands as the user reaches them: toolbar buttons, the
// list's popup menu and its shortcut keys, the tray menu and double-clicks.
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
#include "dialogs/Alarm.h"
#include "widgets/Icons.h"
#include "widgets/CheckGroupBox.h"
#include <QDateEdit>
#include <QPushButton>
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "dialogs/Settings.h"
#include "dialogs/About.h"
#include "tasks/TaskModel.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace Qt::StringLiterals;
using Row = TaskRow;

namespace {
using TestSupport::task;

// What a command opened: the first modal window that came up, and what the
// hand-over texts held while it was up.
struct Opened {
    // Stays null until the poll in whatOpens meets the first modal dialog; the tests compare it
    // with nullptr to prove that a command opened nothing.
    QWidget *dialog = nullptr;
    QString title;
    // Filled from NewBox's hand-over whatever dialog came up, so it only means something when the
    // dialog is NewBox.
    QString mode;
    QString editText;
    QString editTermin;
    // Read from DelBox's hand-over at the same moment, so a delete test sees the text the question
    // was given before it was shut.
    QString deleteText;
};

// Runs `act` and closes every modal window it opens as soon as it is up.
Opened whatOpens(const std::function<void()> &act)
{
    // Returned default-constructed when no dialog came up, which leaves dialog null and all the
    // texts empty.
    Opened seen;
    // The timer fires only while an event loop runs, so in practice inside the modal dialog's own
    // exec loop started by act(); it stops when it goes out of scope at return.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only QDialog windows count; any other active modal widget is left alone and the poll
        // tries again 5 ms later.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Only the first dialog is recorded; any later one is still rejected below but leaves seen
        // untouched.
        if (!seen.dialog)
            seen = {dialog, dialog->windowTitle(), DialogModeName(NewBox()->HandOver.DialogMode), NewBox()->HandOver.EditText,
                    NewBox()->HandOver.EditTermin, DelBox()->HandOver.DeleteText};
        // Rejecting ends the dialog's exec loop so act() can return; without it the test would
        // wait forever on the open window.
        dialog->reject();
    });
    poll.start();
    // Runs synchronously; it returns only after every modal window it opened has been rejected by
    // the poll.
    act();
    return seen;
}

// The open in-place editor of the list, if any.
QLineEdit *inPlaceEditor()
{
    // Only a visible line edit counts as open, so a closed editor that is still a child of the
    // viewport is not returned.
    for (QLineEdit *editor : Form1()->ListView1->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Marker used in the icon column of surfaces_data: this value selects Icons::find() instead of
// Icons::command(icon).
constexpr int FindIcon = 6;

// QIcon has no equality operator, so two icons count as equal when their 16-pixel renderings give
// the same image.
bool sameIcon(const QIcon &a, const QIcon &b)
{
    // Two null icons are equal; a null and a non-null one are not, and no pixmap is rendered for
    // either case.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.pixmap(16).toImage() == b.pixmap(16).toImage();
}
}

// Each command is reached through real key presses, mouse clicks and menu popups on the shared
// main window, which initTestCase creates once and init resets before each test.
class TestCommands : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // Point in viewport coordinates, which is what the mouse clicks on ListView1->viewport()
    // expect.
    QPoint rowCentre(int row) const { return Form1()->ListView1->visualRect(TestWindows::shownIndex(row, 0)).center(); }

    // Opens a popup menu the way the user does and clicks its entry.
    void clickMenuEntry(QMenu *menu, QAction *entry)
    {
        // The list's popup menu is opened through a right-click on the window; the tray menu is
        // popped up directly near the window's top-left corner.
        if (menu == Form1()->PopupMenu1) {
            // Through the window, as the platform delivers it, so the right
            // button makes a context menu request.
            const QPoint below = Form1()->ListView1->viewport()->mapTo(Form1(), rowCentre(2) + QPoint(0, 40));
            // Aims 40 pixels below the centre of the third row, on the empty space under the three
            // rows from init; mapTo turns viewport coordinates into the Form1 coordinates the
            // window handle wants.
            QTest::mouseClick(Form1()->windowHandle(), Qt::RightButton, {}, below);
        } else
            menu->popup(Form1()->mapToGlobal(QPoint(10, 10)));
        // The menu has no usable entry geometry until it is shown, so the click waits for it to be
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Clicking the centre of the entry's rectangle triggers it as a user would, closing the
        // menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }

    void clickButton(QAction *button)
    {
        // widgetForAction gives the tool button the toolbar made for the action, so the click goes
        // through the button rather than calling trigger().
        QTest::mouseClick(Form1()->ToolBar1->widgetForAction(button), Qt::LeftButton);
    }

    // The commands by the names the tables use.
    void fire(const QString &command)
    {
        TForm1 *f = Form1();
        // Built anew on each call; the keys are the command names used in the data tables of the
        // tests below.
        const std::map<QString, std::function<void()>> commands = {
            {u"Ctrl+N"_s, [f] { QTest::keyClick(f->ListView1, Qt::Key_N, Qt::ControlModifier); }},
            {u"Ctrl+E"_s, [f] { QTest::keyClick(f->ListView1, Qt::Key_E, Qt::ControlModifier); }},
            {u"Del"_s, [f] { QTest::keyClick(f->ListView1, Qt::Key_Delete); }},
            {u"Alt+F4"_s, [f] { QTest::keyClick(f->ListView1, Qt::Key_F4, Qt::AltModifier); }},
            {u"New button"_s, [this, f] { clickButton(f->ToolButton1); }},
            {u"Edit button"_s, [this, f] { clickButton(f->ToolButton2); }},
            {u"Delete button"_s, [this, f] { clickButton(f->ToolButton3); }},
            {u"Settings button"_s, [this, f] { clickButton(f->ToolButton5); }},
            {u"About button"_s, [this, f] { clickButton(f->ToolButton7); }},
            {u"End button"_s, [this, f] { clickButton(f->ToolButton8); }},
            {u"New menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuNew); }},
            {u"Edit menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuEdit); }},
            {u"Delete menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuDel); }},
            {u"Settings menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuSet); }},
            {u"About menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuAbout); }},
            {u"End menu"_s, [this, f] { clickMenuEntry(f->PopupMenu1, f->MenuEnd); }},
            {u"Tray New"_s, [this, f] { clickMenuEntry(f->PopupMenuTray, f->MenuTrayNew); }},
            {u"Tray Settings"_s, [this, f] { clickMenuEntry(f->PopupMenuTray, f->MenuTraySet); }},
            {u"Tray About"_s, [this, f] { clickMenuEntry(f->PopupMenuTray, f->MenuTrayAbout); }},
            {u"Tray End"_s, [this, f] { clickMenuEntry(f->PopupMenuTray, f->MenuTrayEnd); }},
            {u"double-click row 1"_s, [this, f] { QTest::mouseDClick(f->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(1)); }},
            {u"double-click below the rows"_s,
             [this, f] { QTest::mouseDClick(f->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(2) + QPoint(0, 40)); }},
        };
        const auto it = commands.find(command);
        // An unknown name fails the test with that name printed, so a typo in a data table shows
        // at once.
        QVERIFY2(it != commands.end(), qPrintable(command));
        it->second();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // A fixed clock makes the dates of the tasks and their alarms compare against one known
        // instant in every test.
        m_fixture.clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
        // The exit question is always refused: the test program goes on.
        m_fixture.questionAnswer = MessageBoxes::Result::Cancel;
        Form1()->show();
        // Key clicks go to the focused widget of the active window, so the window must be active
        // before any test sends keys.
        QVERIFY(QTest::qWaitForWindowActive(Form1()));
    }

    void cleanupTestCase()
    {
        // The windows are shared by all test functions, so they are destroyed only once, after the
        // last one.
        TestWindows::destroyWindows();
    }

    // Three undated and dated tasks, none selected, the focus in the list.
    void init()
    {
        TestWindows::failOnWarnings();
        // The second task's text holds markup, which the edit and delete checks expect back
        // literally, not rendered.
        Form1()->Tasks->replaceAll({task(u"Prvá"_s), task(u"Druhá <b>úloha</b>"_s, u"20.05.2024"_s), task(u"Tretia"_s)});
        // Alarms are rebuilt from the replaced rows so none left from the previous test's tasks
        // remain.
        Core().RebuildAlarms();
        // Most tests rely on starting with no row selected; those that need one select it
        // themselves.
        Form1()->ListView1->clearSelection();
        // Message boxes are recorded in m_fixture.boxes; clearing them lets each test count only
        // its own.
        m_fixture.boxes.clear();
        Form1()->activateWindow();
        Form1()->ListView1->setFocus();
        // Focus arrives through the event loop, so it is polled until the list has it.
        QTRY_VERIFY(Form1()->ListView1->hasFocus());
    }

    void surfaces_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");   // the tooltip on the toolbar; "-" a separator
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        // -1 for menu entries, which ends the check before the toolbar geometry part.
        QTest::addColumn<int>("x");   // toolbar: left edge within the bar

        const QString bar = u"toolbar"_s, list = u"list menu"_s, tray = u"tray menu"_s;
        // Icon FindIcon: the filter's own; -1 none.
        QTest::newRow("toolbar New") << bar << 0 << u"Nová úloha"_s << 0 << QString() << true << 4;
        QTest::newRow("toolbar Edit") << bar << 1 << u"Editovať úlohu"_s << 1 << QString() << true << 27;
        QTest::newRow("toolbar Delete") << bar << 2 << u"Vymazať úlohu"_s << 2 << QString() << true << 50;
        QTest::newRow("toolbar separator 1") << bar << 3 << u"-"_s << -1 << QString() << true << 73;
        QTest::newRow("toolbar Settings") << bar << 4 << u"Nastavenie aplikácie"_s << 3 << QString() << true << 81;
        QTest::newRow("toolbar separator 2") << bar << 5 << u"-"_s << -1 << QString() << true << 104;
        QTest::newRow("toolbar About") << bar << 6 << u"O aplikácii"_s << 4 << QString() << true << 112;
        QTest::newRow("toolbar End") << bar << 7 << u"Koniec programu"_s << 5 << QString() << true << 135;
        QTest::newRow("toolbar separator 3") << bar << 8 << u"-"_s << -1 << QString() << true << 158;
        QTest::newRow("toolbar Find") << bar << 9 << u"Hľadať v úlohách (Ctrl+F)"_s << FindIcon << u"Ctrl+F"_s << true << 166;

        QTest::newRow("list New") << list << 0 << u"Nová..."_s << 0 << u"Ctrl+N"_s << true << -1;
        QTest::newRow("list Edit") << list << 1 << u"Editovať..."_s << 1 << u"Ctrl+E"_s << true << -1;
        QTest::newRow("list Delete") << list << 2 << u"Vymazať"_s << 2 << u"Del"_s << true << -1;
        // Their enabled state follows the list (tst_undomenu).
        QTest::newRow("list Clear done") << list << 3 << u"Vymazať hotové úlohy..."_s << -1 << QString() << true << -1;
        QTest::newRow("list Undo") << list << 4 << u"Späť"_s << -1 << u"Ctrl+Z"_s << true << -1;
        QTest::newRow("list separator 1") << list << 5 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("list Hide done") << list << 6 << u"Skryť hotové úlohy"_s << -1 << QString() << true << -1;
        QTest::newRow("list separator 2") << list << 7 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("list Export") << list << 8 << u"Exportovať úlohy..."_s << -1 << QString() << true << -1;
        QTest::newRow("list Import") << list << 9 << u"Importovať úlohy..."_s << -1 << QString() << true << -1;
        QTest::newRow("list separator after import") << list << 10 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("list Settings") << list << 11 << u"Nastavenie..."_s << 3 << QString() << true << -1;
        QTest::newRow("list separator 3") << list << 12 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("list About") << list << 13 << u"O aplikácii"_s << 4 << QString() << true << -1;
        QTest::newRow("list End") << list << 14 << u"Koniec"_s << 5 << u"Alt+F4"_s << true << -1;

        QTest::newRow("tray New") << tray << 0 << u"Nová..."_s << 0 << QString() << true << -1;
        // Edit and Delete in the tray menu are disabled and have no icon, while the list menu's
        // copies are enabled with icons.
        QTest::newRow("tray Edit") << tray << 1 << u"Editovať..."_s << -1 << QString() << false << -1;
        QTest::newRow("tray Delete") << tray << 2 << u"Vymazať"_s << -1 << QString() << false << -1;
        QTest::newRow("tray separator 1") << tray << 3 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("tray Hide done") << tray << 4 << u"Skryť hotové úlohy"_s << -1 << QString() << true << -1;
        QTest::newRow("tray separator 2") << tray << 5 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("tray Export") << tray << 6 << u"Exportovať úlohy..."_s << -1 << QString() << true << -1;
        QTest::newRow("tray Import") << tray << 7 << u"Importovať úlohy..."_s << -1 << QString() << true << -1;
        QTest::newRow("tray Sync") << tray << 8 << u"Synchronizácia..."_s << -1 << QString() << true << -1;
        QTest::newRow("tray separator after import") << tray << 9 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("tray Settings") << tray << 10 << u"Nastavenie..."_s << 3 << QString() << true << -1;
        QTest::newRow("tray separator 3") << tray << 11 << u"-"_s << -1 << QString() << true << -1;
        QTest::newRow("tray About") << tray << 12 << u"O aplikácii"_s << 4 << QString() << true << -1;
        QTest::newRow("tray End") << tray << 13 << u"Koniec"_s << 5 << QString() << true << -1;
    }

    void surfaces()
    {
        QFETCH(QString, surface);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        QFETCH(int, x);

        QToolBar *bar = Form1()->ToolBar1;
        const QList<QAction *> entries = surface == u"toolbar"_s  ? bar->actions()
                                         : surface == u"list menu"_s ? Form1()->PopupMenu1->actions()
                                                                     : Form1()->PopupMenuTray->actions();
        // These counts must match the number of rows per surface in the table above, so a new
        // entry needs both a row and a new count.
        QCOMPARE(entries.size(), surface == u"toolbar"_s ? 10 : surface == u"list menu"_s ? 15 : 14);
        QAction *a = entries.at(position);
        QCOMPARE(a->isSeparator(), text == u"-"_s);
        // Undo and Clear done are skipped because their enabled state depends on the list's
        // contents, not on this table.
        if (a != Form1()->MenuUndo && a != Form1()->MenuClearDone)
            QCOMPARE(a->isEnabled(), enabled);
        // PortableText gives the same "Ctrl+F" style text on every platform, so the table can hold
        // literal strings.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
        // An icon value of -1 is passed on to Icons::command unchanged, and sameIcon treats two
        // null icons as equal.
        QVERIFY(sameIcon(a->icon(), icon == FindIcon ? Icons::find() : Icons::command(icon)));
        // The toolbar buttons show only their icon, so their tooltip is checked; menu entries are
        // checked by their text.
        if (!a->isSeparator())
            QCOMPARE(surface == u"toolbar"_s ? a->toolTip() : a->text(), text);
        if (x < 0)
            return;

        // The bar height is pinned first because the vertical centring check at the end is
        // computed from it.
        QCOMPARE(bar->height(), TForm1::ToolBarHeight);
        QWidget *w = bar->widgetForAction(a);
        QVERIFY(w->isVisible());
        QCOMPARE(w->x(), x);
        if (a->isSeparator()) {
            // Separators are 8 pixels wide, which is the gap in the x column between a button's
            // end and the next button.
            QCOMPARE(w->width(), 8);
            return;
        }
        auto *button = qobject_cast<QToolButton *>(w);
        QVERIFY(button);
        // A 23 by 23 button around a 16 by 16 icon leaves a margin of 3 or 4 pixels on each side.
        QCOMPARE(button->size(), QSize(23, 23));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(button->autoRaise());   // flat
        QCOMPARE(button->iconSize(), QSize(16, 16));
        // Centred in the bar, clear of the edge lines.
        QCOMPARE(button->y(), (bar->height() - button->height()) / 2);
    }

    void withoutSelectionReportsAndOpensNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("currentRow");   // a current row without selection
        // Each command is tried twice: with no current row, and with a current row that is not
        // selected.
        for (const char *command : {"Ctrl+E", "Edit button", "Edit menu", "Del", "Delete button", "Delete menu"}) {
            QTest::newRow(command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s, cursor on a row", command) << QString::fromLatin1(command) << true;
        }
    }

    void withoutSelectionReportsAndOpensNothing()
    {
        QFETCH(QString, command);
        QFETCH(bool, currentRow);
        if (currentRow)
            Form1()->ListView1->selectionModel()->setCurrentIndex(TestWindows::shownIndex(1, 0), QItemSelectionModel::NoUpdate);
        // Guards the premise: the command must meet no selected row in either variant.
        QCOMPARE(Form1()->ListView1->selectedRow(), -1);
        // The text of the language in force, not the built-in one.
        const TextEntry &e = Texts::Entry(TextId::NonSelectTask);
        // A language file whose only entry is the no-selection message, under the section and key
        // of that text's entry, so the box text can only have come from the file.
        TestSupport::writeFile(m_fixture.filePath(u"Marked.lng"_s),
                               '[' + e.section.toUtf8() + "]\n" + e.key.toUtf8() + "=Nothing selected (language file)\n");
        const QString before = Core().Settings().Language;
        Core().ChooseLanguage(u"Marked"_s);
        const Opened opened = whatOpens([&] { fire(command); });
        // The language is restored before the checks, since a failing QCOMPARE returns at once and
        // would leave the later tests in the marked language.
        Core().ChooseLanguage(before);

        QCOMPARE(opened.dialog, nullptr);
        // Exactly one box: the report, and no other question or warning.
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes[0].text, u"Nothing selected (language file)"_s);
        QCOMPARE(m_fixture.boxes[0].buttons, MessageBoxes::Buttons::Ok);
        // Nothing was deleted or added by the refused command.
        QCOMPARE(Form1()->Tasks->count(), 3);
    }

    void commandsOpenTheirWindow_data()
    {
        QTest::addColumn<QString>("command");
        // Row to select before the command; -1 leaves the list as init left it, with nothing
        // selected.
        QTest::addColumn<int>("selected");   // -1: none
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("mode");

        const QString newBox = u"TNewBox"_s, newMode = u"new"_s, editMode = u"edit"_s;
        for (const char *command : {"Ctrl+N", "New button", "New menu", "Tray New"}) {
            QTest::addRow("%s", command) << QString::fromLatin1(command) << -1 << newBox << newMode;
            // New stays new even with a row selected: the selection does not turn it into an edit.
            QTest::addRow("%s, a row selected", command) << QString::fromLatin1(command) << 1 << newBox << newMode;
        }
        // Edit commands need a selection, so they are listed only with row 1 selected; without one
        // they report instead (withoutSelectionReportsAndOpensNothing).
        for (const char *command : {"Ctrl+E", "Edit button", "Edit menu"})
            QTest::addRow("%s", command) << QString::fromLatin1(command) << 1 << newBox << editMode;
        // A double-click on a row edits it even when nothing was selected before.
        QTest::newRow("double-click on a row") << u"double-click row 1"_s << -1 << newBox << editMode;
        QTest::newRow("double-click on a selected row") << u"double-click row 1"_s << 1 << newBox << editMode;
        QTest::newRow("double-click below the rows") << u"double-click below the rows"_s << -1 << newBox << newMode;
        // The double-click's first click on empty space already drops the
        // selection (see clickOnEmptySpaceDropsTheSelection), so it makes a
        // new task.
        QTest::newRow("double-click below the rows, a row selected") << u"double-click below the rows"_s << 1 << newBox << newMode;
        for (const char *command : {"Del", "Delete button", "Delete menu"})
            QTest::addRow("%s", command) << QString::fromLatin1(command) << 1 << u"TDelBox"_s << QString();
        for (const char *command : {"Settings button", "Settings menu", "Tray Settings"})
            QTest::addRow("%s", command) << QString::fromLatin1(command) << -1 << u"TSetBox"_s << QString();
        for (const char *command : {"About button", "About menu", "Tray About"})
            QTest::addRow("%s", command) << QString::fromLatin1(command) << -1 << u"TAboutBox"_s << QString();
    }

    void commandsOpenTheirWindow()
    {
        QFETCH(QString, command);
        QFETCH(int, selected);
        QFETCH(QString, window);
        QFETCH(QString, mode);
        if (selected >= 0)
            TestWindows::selectRow(selected);
        // Left over from an earlier edit: new mode must not take them.
        NewBox()->HandOver.EditText = u"stale"_s;
        // The hand-over mode is set to the opposite of the expected one, so the check proves that
        // the command itself set the mode.
        NewBox()->HandOver.DialogMode = mode == u"new"_s ? DialogMode::Edit : DialogMode::New;

        const Opened opened = whatOpens([&] { fire(command); });
        QVERIFY2(opened.dialog, "nothing opened");
        // The class name of the dialog that came up tells which window the command opened.
        QCOMPARE(QString::fromLatin1(opened.dialog->metaObject()->className()), window);
        QVERIFY(m_fixture.boxes.isEmpty());
        // whatOpens rejects every dialog, so no task may be added, changed or removed.
        QCOMPARE(Form1()->Tasks->count(), 3);
        if (window == u"TNewBox"_s) {
            QCOMPARE(opened.mode, mode);
            if (mode == u"edit"_s) {
                // Edit mode hands over the selected row's text and due date as stored, markup
                // included.
                QCOMPARE(opened.title, Texts::Builtin(TextId::EditTitle));
                QCOMPARE(opened.editText, u"Druhá <b>úloha</b>"_s);
                QCOMPARE(opened.editTermin, u"20.05.2024"_s);
            } else {
                QCOMPARE(opened.title, Texts::Builtin(TextId::NewTitle));
                QCOMPARE(opened.editText, u"stale"_s);   // kept, only not shown
                // The editor itself starts empty even though the stale hand-over text was kept.
                QCOMPARE(NewBox()->Edit1->toPlainText(), QString());
            }
        } else if (window == u"TDelBox"_s) {
            // The delete question gets the due date, a dash and the task text, the markup again
            // left as is.
            QCOMPARE(opened.deleteText, u"20.05.2024 - Druhá <b>úloha</b>"_s);
        }
    }

    // A single click on empty space drops the selection, as in any list:
    // Del or Edit after it report that no task is selected.
    void clickOnEmptySpaceDropsTheSelection()
    {
        TestWindows::selectRow(1);
        // The click lands 40 pixels below the third row, on empty space.
        QTest::mouseClick(Form1()->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(2) + QPoint(0, 40));
        QCOMPARE(Form1()->ListView1->selectedRow(), -1);
    }

    // The first click of a double-click on the selected row would start the
    // in-place editor once the double-click time has passed; the editor
    // dialog took the double-click, so no in-place editor may open behind it.
    void doubleClickLeavesNoInPlaceEditor()
    {
        TestWindows::selectRow(1);
        // A plain click on the row that is already selected starts the list's delayed in-place
        // edit.
        QTest::mouseClick(Form1()->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QTest::qWait(QApplication::doubleClickInterval() + 100);   // the plain click edits in place, as the list does
        QVERIFY(inPlaceEditor());
        // Escape leaves the in-place editor without changing the text.
        QTest::keyClick(inPlaceEditor(), Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceEditor());

        const Opened opened = whatOpens([&] {
            QTest::mouseDClick(Form1()->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(1));
        });
        // The double-click opened the editor dialog, which whatOpens then rejected.
        QVERIFY(opened.dialog == NewBox());
        // Waits past the double-click interval again, so a delayed in-place edit left over from
        // the first click would have opened by now.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!inPlaceEditor());
    }

    void endCommandsAskBeforeExit_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : {"Alt+F4", "End button", "End menu", "Tray End"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void endCommandsAskBeforeExit()
    {
        QFETCH(QString, command);
        // The exit question goes to the fixture, which answers Cancel (set in initTestCase).
        fire(command);
        QCOMPARE(m_fixture.boxes.size(), 1);
        // The question is the exit text followed by a fixed suffix.
        QCOMPARE(m_fixture.boxes[0].text, Core().Messages().ExitAppText + u" Tidemarkpost?"_s);
        QCOMPARE(m_fixture.boxes[0].buttons, MessageBoxes::Buttons::OkCancel);
        QVERIFY(Form1()->isVisible());   // Cancel kept it
    }

    // After a delete nothing is selected, wherever the deleted row stood, so
    // Del, Enter repeated cannot remove task after task: the second Del only
    // reports that no task is selected.
    void deleteLeavesNothingSelected_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }

    void deleteLeavesNothingSelected()
    {
        QFETCH(int, row);
        // ClearAndSelect with Rows both selects the whole row and makes it current, as a click
        // would.
        Form1()->ListView1->selectionModel()->setCurrentIndex(TestWindows::shownIndex(row, 0),
                                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Guards the poll so Return is pressed only once, even if the delete question is still up
        // at the next tick.
        bool confirmed = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == DelBox() && !confirmed) {
                confirmed = true;
                // Return in the delete question accepts it, so the selected task is really
                // removed.
                QTest::keyClick(DelBox(), Qt::Key_Return);
            }
        });
        poll.start();
        fire(u"Del"_s);
        // Stopped before the second Del, which must not be confirmed.
        poll.stop();
        QVERIFY(confirmed);
        QCOMPARE(Form1()->Tasks->count(), 2);
        // The selection is gone whichever of the three rows was deleted.
        QCOMPARE(Form1()->ListView1->selectedRow(), -1);

        // The offscreen platform does not give the focus back by itself.
        Form1()->activateWindow();
        Form1()->ListView1->setFocus();
        QTRY_VERIFY(Form1()->ListView1->hasFocus());
        const Opened opened = whatOpens([&] { fire(u"Del"_s); });
        QCOMPARE(opened.dialog, nullptr);
        QCOMPARE(m_fixture.boxes.size(), 1);
        // The second Del only reports; the task count below shows nothing more was deleted.
        QCOMPARE(m_fixture.boxes[0].text, Core().Messages().NonSelectTaskText);
        QCOMPARE(Form1()->Tasks->count(), 2);
    }

    // While a task text is edited in place the keys are the editor's.
    void shortcutKeysBelongToTheInPlaceEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("textAfter");
        // With the cursor at the start, Delete removes the first character of "Prvá", giving
        // "rvá".
        QTest::newRow("Del deletes a character") << int(Qt::Key_Delete) << int(Qt::NoModifier) << u"rvá"_s;
        // Ctrl+N and Ctrl+E leave the editor's text as it was and open no dialog.
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << u"Prvá"_s;
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(Qt::ControlModifier) << u"Prvá"_s;
    }

    void shortcutKeysBelongToTheInPlaceEditor()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, textAfter);
        TestWindows::selectRow(0);
        // F2 edits the current index, so the current index is set as well as the selection.
        Form1()->ListView1->setCurrentIndex(TestWindows::shownIndex(0, 0));
        QTest::keyClick(Form1()->ListView1, Qt::Key_F2);
        QLineEdit *editor = inPlaceEditor();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), editor);
        // The cursor at position 0 is what makes Delete remove the first character in the first
        // data row.
        editor->setCursorPosition(0);

        const Opened opened = whatOpens([&] { QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
        QCOMPARE(opened.dialog, nullptr);
        QVERIFY(m_fixture.boxes.isEmpty());
        QCOMPARE(editor->text(), textAfter);
        // Escape discards the in-place edit, so the stored caption is still "Prvá" even after a
        // Delete.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceEditor());
        QCOMPARE(Form1()->Tasks->count(), 3);
        QCOMPARE(TextCodec::decode(Form1()->Tasks->row(0).Caption), u"Prvá"_s);
    }

    // A click on the selected row opens the in-place editor a moment later;
    // a command given within that moment has its dialog up by then, and the
    // in-place editor must not come up under it (it would take the keys
    // meant for the list once the dialog is gone).
    void inPlaceEditorStaysShutWhileACommandsDialogIsOpen()
    {
        TaskListView *list = Form1()->ListView1;
        // Selects row 1 in code, without a click, so no delayed edit of the list itself is
        // pending.
        list->selectRow(1);
        TestWindows::whileModal(NewBox(), [] { Form1()->EditSelectedTask(); }, [list] {
            list->edit(list->currentIndex());   // as the click's delayed edit does
            QVERIFY(!inPlaceEditor());
        });
        // Also checked after the dialog is gone: the request made during it must not open the
        // editor late.
        QVERIFY(!inPlaceEditor());
        // Without a dialog the same request opens it.
        list->edit(list->currentIndex());
        // Proves the edit request works, so the check inside the dialog shows a refusal and not a
        // request that never opens anything.
        QVERIFY(inPlaceEditor());
        QTest::keyClick(inPlaceEditor(), Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceEditor());
    }

    // The task just added or edited is the selected one, in sight, wherever
    // the sort put it: Ctrl+E or Del then act on it.
    void theTaskAddedOrEditedIsSelectedAndShown_data()
    {
        QTest::addColumn<int>("editRow");   // -1: a new task
        QTest::addColumn<bool>("scrolledDown");
        QTest::addColumn<QString>("due");   // empty: undated
        // All 40 tasks are due 20.05.2024, so a later date sorts the task to the bottom and, by
        // the row names, an undated one to the top.
        QTest::newRow("new, sorted to the bottom") << -1 << false << u"30.12.2024"_s;
        QTest::newRow("new, sorted to the top") << -1 << true << QString();
        QTest::newRow("edited, moves to the bottom") << 0 << false << u"30.12.2024"_s;
        // Row 39 is the last one; made undated, it moves to the top while the list is scrolled to
        // the bottom.
        QTest::newRow("edited, moves to the top") << 39 << true << QString();
        QTest::newRow("edited, stays") << 0 << false << u"20.05.2024"_s;
    }

    void theTaskAddedOrEditedIsSelectedAndShown()
    {
        QFETCH(int, editRow);
        QFETCH(bool, scrolledDown);
        QFETCH(QString, due);
        QList<Row> rows;
        for (int i = 0; i < 40; ++i)
            rows << task(u"Úloha %1"_s.arg(i, 2, 10, QLatin1Char('0')), u"20.05.2024"_s);
        Form1()->Tasks->replaceAll(rows);
        TaskListView *list = Form1()->ListView1;
        // The list is scrolled away from where the task will land, so it can only end up in sight
        // if the list scrolls to it.
        scrolledDown ? list->scrollToBottom() : list->scrollToTop();
        if (editRow >= 0)
            list->selectRow(editRow);   // as a click on it

        const QString text = u"Zmenená úloha"_s;
        // The second lambda runs while NewBox is modal; its OK click closes the dialog and lets
        // the first lambda return.
        TestWindows::whileModal(NewBox(), [editRow] { editRow >= 0 ? Form1()->EditSelectedTask() : Form1()->NewTask(); }, [&] {
            NewBox()->Edit1->setPlainText(text);
            // The group box's check box decides whether the task gets a due date; it is left
            // unchecked for the undated case.
            NewBox()->GroupBox1->setCheckBoxChecked(!due.isEmpty());
            if (!due.isEmpty())
                NewBox()->DateTimePicker1->setDate(DateTexts::StrToDate(due));
            NewBox()->OKBtn->click();
        });
        // An edit keeps 40 tasks; a new task makes 41.
        QCOMPARE(Form1()->Tasks->count(), editRow >= 0 ? 40 : 41);
        int row = -1;
        // The changed text is unique among the 40 rows, so this finds the row the sort put it in.
        for (int i = 0; i < Form1()->Tasks->count(); ++i)
            if (TextCodec::decode(Form1()->Tasks->row(i).Caption) == text)
                row = i;
        QVERIFY(row >= 0);
        QCOMPARE(Form1()->ListView1->selectedRow(), row);
        QCOMPARE(list->currentIndex().row(), row);
        // Polled, since the list may scroll only after events run; on failure the message gives
        // the row and its y position.
        QTRY_VERIFY2(list->viewport()->rect().contains(list->visualRect(TestWindows::shownIndex(row, 0))),
                     qPrintable(u"row %1 at %2"_s.arg(row).arg(list->visualRect(TestWindows::shownIndex(row, 0)).y())));
    }
};

// Creates the application object, runs every private slot in order and returns the result as the
// exit code.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
