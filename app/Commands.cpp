#include "app/Commands.h"
#include "app/TaskListView.h"
#include "app/ToolBarEdges.h"
#include "app/ToolBarMetrics.h"
#include "app/Unit1.h"
#include "support/AppException.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <tuple>

namespace {
// The tray menu's edit and delete entries are never enabled, and no language
// changes their captions.
const QString TrayEditCaption = QStringLiteral("Editovať...");
const QString TrayDelCaption = QStringLiteral("Vymazať");

constexpr int CommandIconSize = 16;
constexpr int ToolButtonSize = 23;
constexpr int ToolBarBorder = 1;
constexpr int ToolBarIndent = 3;

// The actions of the three command surfaces, in the order of the command table.
struct CommandSurfaces {
    std::array<QAction **, CommandCount> buttons, entries, trayEntries;
};

// Undo and clearing the done tasks act on the list alone: entries of its
// menu, after Delete, with no tool button or tray entry.
void BuildUndoEntries(TForm1 &f)
{
    auto entry = [&f](void (TForm1::*handler)()) {
        auto *a = new QAction(&f);
        QObject::connect(a, &QAction::triggered, &f, [&f, handler] { Guarded([&] { (f.*handler)(); }); });
        return a;
    };
    f.MenuClearDone = entry(&TForm1::MenuClearDoneClick);
    f.MenuUndo = entry(&TForm1::MenuUndoClick);
    // After Delete, before its separator.
    const QList<QAction *> entries = f.PopupMenu1->actions();
    QAction *const before = entries.value(entries.indexOf(f.MenuDel) + 1);
    f.PopupMenu1->insertAction(before, f.MenuClearDone);
    f.PopupMenu1->insertAction(before, f.MenuUndo);
    f.MenuUndo->setShortcut(QKeySequence::Undo);
    f.MenuUndo->setShortcutContext(Qt::WidgetShortcut);
    f.ListView1->addAction(f.MenuUndo);
    // Enabled while there is something to take back; the count of done
    // tasks is looked at as the menu opens.
    f.MenuUndo->setEnabled(f.Core().CanUndo());
    QObject::connect(&f.Core(), &Organizer::historyChanged, f.MenuUndo,
                     [&f] { f.MenuUndo->setEnabled(f.Core().CanUndo()); });
    QObject::connect(f.PopupMenu1, &QMenu::aboutToShow, f.MenuClearDone,
                     [&f] { f.MenuClearDone->setEnabled(f.Core().DoneCount() > 0); });
}

CommandSurfaces surfacesOf(TForm1 &f)
{
    return {{&f.ToolButton1, &f.ToolButton2, &f.ToolButton3, &f.ToolButton5, &f.ToolButton7, &f.ToolButton8},
            {&f.MenuNew, &f.MenuEdit, &f.MenuDel, &f.MenuSet, &f.MenuAbout, &f.MenuEnd},
            {&f.MenuTrayNew, &f.MenuTrayEdit, &f.MenuTrayDel, &f.MenuTraySet, &f.MenuTrayAbout, &f.MenuTrayEnd}};
}
}

const std::array<Command, CommandCount> &Commands()
{
    static const std::array<Command, CommandCount> table{{
        {0, TextId::PopupNew, TextId::ToolButtonNewHint, &TForm1::MenuNewClick, &TForm1::MenuNewClick,
         QKeySequence(Qt::CTRL | Qt::Key_N), false},
        {1, TextId::PopupEdit, TextId::ToolButtonEditHint, &TForm1::MenuEditClick, nullptr,
         QKeySequence(Qt::CTRL | Qt::Key_E), false},
        {2, TextId::PopupDel, TextId::ToolButtonDelHint, &TForm1::MenuDelClick, nullptr, QKeySequence(Qt::Key_Delete),
         true},
        {3, TextId::PopupSet, TextId::ToolButtonSetHint, &TForm1::MenuSetClick, &TForm1::MenuTraySetClick,
         QKeySequence(), true},
        {4, TextId::PopupAbout, TextId::ToolButtonAboutHint, &TForm1::MenuAboutClick, &TForm1::MenuAboutClick,
         QKeySequence(), false},
        {5, TextId::PopupEnd, TextId::ToolButtonEndHint, &TForm1::MenuEndClick, &TForm1::MenuEndClick,
         QKeySequence(Qt::ALT | Qt::Key_F4), false},
    }};
    return table;
}

void BuildCommands(TForm1 &f)
{
    auto action = [&f](int icon, void (TForm1::*handler)()) {
        auto *a = new QAction(icon >= 0 ? Icons::command(icon) : QIcon(), QString(), &f);
        if (handler)
            QObject::connect(a, &QAction::triggered, &f, [&f, handler] { Guarded([&] { (f.*handler)(); }); });
        return a;
    };

    f.ToolBar1->setFixedHeight(TForm1::ToolBarHeight);
    f.ToolBar1->setIconSize(QSize(CommandIconSize, CommandIconSize));
    f.ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);   // the hints become the tooltips
    f.ToolBar1->setMovable(false);
    f.ToolBar1->setFloatable(false);
    auto *barStyle = new ToolBarMetrics;
    barStyle->setParent(f.ToolBar1);
    f.ToolBar1->setStyle(barStyle);
    // Edge lines of 2 pixels and a border of 1 around the buttons; the rest
    // of the height is shared above and below them.
    const int edges = ToolBarEdges::LineWidth + ToolBarBorder;
    const int spareHeight = TForm1::ToolBarHeight - ToolButtonSize - 2 * edges;
    const int top = edges + spareHeight / 2;
    f.ToolBar1->layout()->setContentsMargins(ToolBarBorder + ToolBarIndent, top, ToolBarBorder,
                                           TForm1::ToolBarHeight - ToolButtonSize - top);
    f.ToolBar1->installEventFilter(new ToolBarEdges(f.ToolBar1));

    f.PopupMenu1 = new QMenu(&f);
    f.PopupMenuTray = new QMenu(&f);
    const CommandSurfaces surfaces = surfacesOf(f);
    for (int i = 0; i < CommandCount; ++i) {
        const Command &c = Commands()[i];
        QAction *button = *surfaces.buttons[i] = action(c.icon, c.handler);
        QAction *entry = *surfaces.entries[i] = action(c.icon, c.handler);
        // A tray entry without a handler stays disabled, without its icon.
        QAction *trayEntry = *surfaces.trayEntries[i] = action(c.trayHandler ? c.icon : -1, c.trayHandler);
        trayEntry->setEnabled(c.trayHandler != nullptr);
        f.ToolBar1->addAction(button);
        f.PopupMenu1->addAction(entry);
        f.PopupMenuTray->addAction(trayEntry);
        if (!c.shortcut.isEmpty()) {
            // The shortcuts act while the focus is in the list; an open
            // in-place editor takes its keys first.
            entry->setShortcut(c.shortcut);
            entry->setShortcutContext(Qt::WidgetShortcut);
            f.ListView1->addAction(entry);
        }
        if (c.separatorAfter) {
            f.ToolBar1->addSeparator();
            f.PopupMenu1->addSeparator();
            f.PopupMenuTray->addSeparator();
        }
    }
    // While a modal window is open the icon still answers (a click brings
    // that window forward), but a command from its menu would open a second
    // dialog over the first, on the rows the first one works on: the entries
    // wait until it is closed.
    QObject::connect(f.PopupMenuTray, &QMenu::aboutToShow, &f, [&f] {
        const bool free = !QApplication::activeModalWidget();
        const CommandSurfaces surfaces = surfacesOf(f);
        for (int i = 0; i < CommandCount; ++i)
            (*surfaces.trayEntries[i])->setEnabled(free && Commands()[i].trayHandler != nullptr);
    });
    BuildUndoEntries(f);
    // Finding and hiding tasks: the filter's button closes the tool bar
    // (Ctrl+F anywhere in the window), "hide done tasks" has a part of
    // each menu to itself, before the settings.
    f.ToolBar1->addSeparator();
    f.ToolButtonFilter = action(-1, &TForm1::ShowFilter);
    f.ToolButtonFilter->setIcon(Icons::find());
    f.ToolButtonFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    f.ToolButtonFilter->setShortcutContext(Qt::WindowShortcut);
    f.ToolBar1->addAction(f.ToolButtonFilter);
    for (auto [menu, entry, settings] : {std::tuple{f.PopupMenu1, &f.MenuHideDone, f.MenuSet},
                                         std::tuple{f.PopupMenuTray, &f.MenuTrayHideDone, f.MenuTraySet}}) {
        QAction *hide = *entry = new QAction(&f);
        hide->setCheckable(true);
        QObject::connect(hide, &QAction::toggled, &f, [&f](bool on) { Guarded([&] { f.SetHideDone(on); }); });
        menu->insertAction(settings, hide);
        menu->insertSeparator(settings);
    }
    QObject::connect(f.PopupMenuTray, &QMenu::aboutToShow, &f,
                     [&f] { f.MenuTrayHideDone->setEnabled(!QApplication::activeModalWidget()); });

    // Export and import: in the list's menu and the tray menu only, before
    // the settings.
    f.MenuExport = action(-1, &TForm1::MenuExportClick);
    f.MenuImport = action(-1, &TForm1::MenuImportClick);
    f.MenuTrayExport = action(-1, &TForm1::MenuExportClick);
    f.MenuTrayImport = action(-1, &TForm1::MenuImportClick);
    f.PopupMenu1->insertActions(f.MenuSet, {f.MenuExport, f.MenuImport});
    f.PopupMenu1->insertSeparator(f.MenuSet);
    f.PopupMenuTray->insertActions(f.MenuTraySet, {f.MenuTrayExport, f.MenuTrayImport});
    f.PopupMenuTray->insertSeparator(f.MenuTraySet);
    QObject::connect(f.PopupMenuTray, &QMenu::aboutToShow, &f, [&f] {
        const bool free = !QApplication::activeModalWidget();
        f.MenuTrayExport->setEnabled(free);
        f.MenuTrayImport->setEnabled(free);
    });
    // The sync account: in the tray menu after the import, before the
    // settings' part (the settings dialog has a button for it too).
    f.MenuTraySync = action(-1, &TForm1::MenuSyncClick);
    const QList<QAction *> trayEntries = f.PopupMenuTray->actions();
    f.PopupMenuTray->insertAction(trayEntries.value(trayEntries.indexOf(f.MenuTrayImport) + 1), f.MenuTraySync);
    QObject::connect(f.PopupMenuTray, &QMenu::aboutToShow, &f,
                     [&f] { f.MenuTraySync->setEnabled(!QApplication::activeModalWidget()); });
    f.MenuTrayEdit->setText(TrayEditCaption);
    f.MenuTrayDel->setText(TrayDelCaption);

    for (QAction *a : f.ToolBar1->actions()) {
        QWidget *w = f.ToolBar1->widgetForAction(a);
        if (a->isSeparator())
            w->setFixedWidth(ToolBarMetrics::SeparatorWidth);
        else
            w->setFixedSize(ToolButtonSize, ToolButtonSize);
    }
    f.ApplyTexts(BuiltinTexts);
}

void ApplyCommandTexts(TForm1 &f, const TextLookup &text)
{
    const CommandSurfaces surfaces = surfacesOf(f);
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
    f.MenuUndo->setText(text(TextId::PopupUndo));
    f.MenuClearDone->setText(text(TextId::PopupClearDone));
    const QString findHint = text(TextId::ToolButtonFilterHint);
    f.ToolButtonFilter->setText(findHint);
    PlainText::SetToolTip(f.ToolButtonFilter, QStringLiteral("%1 (%2)").arg(
            findHint, f.ToolButtonFilter->shortcut().toString(QKeySequence::NativeText)));
    f.MenuHideDone->setText(text(TextId::PopupHideDone));
    f.MenuTrayHideDone->setText(text(TextId::PopupHideDone));
    for (QAction *a : {f.MenuExport, f.MenuTrayExport})
        a->setText(text(TextId::PopupExport));
    for (QAction *a : {f.MenuImport, f.MenuTrayImport})
        a->setText(text(TextId::PopupImport));
    f.MenuTraySync->setText(text(TextId::PopupSync));
}
