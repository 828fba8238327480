#pragma once
// The owner of the program's objects: the core object and the six windows.
// main() makes one; widget tests make their own. Nothing else holds a window
// but through what it was handed when it was made.
#include <functional>
#include <memory>

struct CommandRequest;
struct CommandReply;

class Organizer;
class SecretStore;
class SyncEngine;
class SyncScheduler;
class TAboutBox;
class TAlarmBox;
class TDelBox;
class TForm1;
class TNewBox;
class TSetBox;
class TSyncBox;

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

    // Sync with a calendar server: the engine on the core object, the
    // keyring and the scheduler, made with the core object. StartSync reads
    // the account from the settings file and starts the scheduler's timers.
    SyncScheduler &Sync() { return *m_sync; }
    void StartSync();

    // A command from a later copy, carried out on the core object at the
    // clock's present moment in the language in force; what the reply asks
    // of the running copy happens before it goes back: show brings the main
    // window forward, quit writes the files as at session end and ends the
    // message loop, so that a quit is answered once the files are written.
    // A failure of the core is answered as a file error and handed to the
    // unexpected-error handler after the reply, whose box would keep the
    // command waiting.
    CommandReply ApplyCommand(const CommandRequest &request);
    // The same for every command, the sync's too: their reply goes to
    // `answer` once their work has ended (a sync run, the keyring), the
    // program going on meanwhile; the others' at once.
    void ApplyCommandLater(const CommandRequest &request, std::function<void(const CommandReply &)> answer);

    TForm1 *Form1 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TNewBox *NewBox = nullptr;
    TSetBox *SetBox = nullptr;
    TDelBox *DelBox = nullptr;
    TAlarmBox *AlarmBox = nullptr;
    TSyncBox *SyncBox = nullptr;

private:
    std::unique_ptr<Organizer> m_core;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SyncEngine> m_syncEngine;
    std::unique_ptr<SyncScheduler> m_sync;
};
