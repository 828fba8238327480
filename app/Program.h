#pragma once
// The owner of the program's objects: the core object and the six windows.
// main() makes one; widget tests make their own. Nothing else holds a window
// but through what it was handed when it was made.
#include <memory>

class Organizer;
class TAboutBox;
class TAlarmBox;
class TDelBox;
class TForm1;
class TNewBox;
class TSetBox;

class Program {
public:
    // The core object on the program folder, and the main window on it.
    Program();
    // The windows, the last made first, then the core object.
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The five dialogs, after the main window and its start-up: About box,
    // task editor, settings, delete confirmation, alarm. Each belongs to the
    // main window, so the window manager keeps it above that window even
    // when the main window is kept on top of all others.
    void CreateDialogs();

    Organizer &Core() { return *m_core; }

    TForm1 *Form1 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TNewBox *NewBox = nullptr;
    TSetBox *SetBox = nullptr;
    TDelBox *DelBox = nullptr;
    TAlarmBox *AlarmBox = nullptr;

private:
    std::unique_ptr<Organizer> m_core;
};
