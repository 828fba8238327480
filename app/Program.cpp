/*
 * The constructor builds the core object, the keyring, the sync engine and the scheduler in member
 * declaration order, each later one holding references to earlier ones, and then the main window
 * on the core. CreateDialogs must come afterwards, because every dialog is parented to that
 * window. Commands from another copy run through ApplyCommand, or through SyncCommand when they
 * concern sync. Teardown unhooks the error box and the window's dialog list before deleting any
 * window, dialogs first and the main window last.
 */
#include "app/Program.h"
#include "app/ErrorBox.h"
#include "app/Unit1.h"
#include "core/Organizer.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"
#include "dialogs/Sync.h"
#include "core/CommandApply.h"
#include "core/SyncCommand.h"
#include "core/SyncEngine.h"
#include "core/SyncScheduler.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "settings/SyncSettings.h"
#include "support/AppException.h"
#include "support/ProgramFolder.h"
#include <QCoreApplication>
#include <QTimer>
#include <exception>

Program::Program()
    : m_core(std::make_unique<Organizer>(ProgramFolder())), m_secrets(std::make_unique<SecretStore>()),
      m_syncEngine(std::make_unique<SyncEngine>(*m_core)),
      m_sync(std::make_unique<SyncScheduler>(*m_syncEngine, *m_secrets))
{
    // From here on the scheduler's texts follow the core's language changes.
    QObject::connect(m_core.get(), &Organizer::textsChanged, m_sync.get(), &SyncScheduler::setTexts);
    Form1 = new TForm1(*m_core);
    Form1->SetSync(*m_sync);
    ErrorBox::Install(Form1, &m_core->Messages());
}

void Program::CreateDialogs()
{
    AboutBox = new TAboutBox(Form1);
    NewBox = new TNewBox(*m_core, Form1);
    SetBox = new TSetBox(*m_core, *Form1, Form1);
    DelBox = new TDelBox(*m_core, Form1);
    AlarmBox = new TAlarmBox(*m_core, Form1);
    SyncBox = new TSyncBox(*m_core, *m_sync, Form1);
    // The settings dialog opens the sync dialog modally through this callback.
    SetBox->OpenSync = [box = SyncBox] { box->exec(); };
    Form1->SetDialogs({AboutBox, NewBox, SetBox, DelBox, AlarmBox, SyncBox});
}

void Program::StartSync()
{
    const SyncAccount account = SyncSettings::Read(IniFile(m_core->SettingsFilePath()));
    if (account.isOn())
        m_sync->setAccount(account);
    m_sync->start();
}

CommandReply Program::ApplyCommand(const CommandRequest &request)
{
    CommandReply reply;
    try {
        reply = CommandApply::Apply(*m_core, request, Clock::now(), m_core->Texts());
    } catch (const std::exception &e) {
        // The failure is kept and rethrown inside Guarded on a zero-delay timer, so it reaches the
        // error handling only after this reply has been returned.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [failure = std::current_exception()] { Guarded([&] { std::rethrow_exception(failure); }); });
        return CommandReply::Error(ExitCode::FileError, QString::fromUtf8(e.what()));
    }
    switch (reply.then) {
    case CommandReply::Then::Nothing:
        break;
    case CommandReply::Then::Show:
        Form1->ShowFromTray();
        break;
    case CommandReply::Then::Quit:
        Form1->EndSession();
        break;
    }
    return reply;
}

void Program::ApplyCommandLater(const CommandRequest &request, std::function<void(const CommandReply &)> answer)
{
    // Only sync requests wait for their work; every other request is answered before this returns.
    if (!request.isSync()) {
        answer(ApplyCommand(request));
        return;
    }
    Organizer *core = m_core.get();
    SyncCommand::ApplyInRunningCopy(*m_sync, *m_secrets, core->SettingsFilePath(), request,
                                    [core] { return core->Texts(); }, std::move(answer));
}

template <typename T>
static void destroy(T *&window)
{
    delete window;
    window = nullptr;
}

Program::~Program()
{
    // Detached before any window is deleted, so the error box is never aimed at a freed main
    // window.
    ErrorBox::Install(nullptr, nullptr);
    // The main window drops its dialog pointers before the dialogs themselves are deleted.
    if (Form1)
        Form1->SetDialogs({});
    destroy(SyncBox);
    destroy(AlarmBox);
    destroy(DelBox);
    destroy(SetBox);
    destroy(NewBox);
    destroy(AboutBox);
    destroy(Form1);
}
