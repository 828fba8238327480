#pragma once
// The six commands the tool bar, the list's menu and the tray menu offer,
// in their order, each with its icon, texts and handler; and the three
// surfaces made from them.
#include "i18n/Texts.h"
#include <QKeySequence>
#include <array>

class TForm1;

struct Command {
    using Handler = void (TForm1::*)();

    int icon;              // index into Icons::command
    TextId caption;        // the menu entries' text
    TextId hint;           // the tool button's tooltip
    Handler handler;       // tool bar and list menu
    Handler trayHandler;   // tray menu; none leaves the entry disabled
    QKeySequence shortcut; // in the list
    bool separatorAfter;   // on every surface
};

enum CommandIndex { CmdNew, CmdEdit, CmdDel, CmdSet, CmdAbout, CmdEnd, CommandCount };

const std::array<Command, CommandCount> &Commands();

// Makes the main window's tool bar, list menu and tray menu with an action
// per command, and the list's shortcuts.
void BuildCommands(TForm1 &f);
// The commands' captions and hints in the given texts.
void ApplyCommandTexts(TForm1 &f, const TextLookup &text);
