/*
 * Carries out the four sync commands in one of two ways: ApplyInRunningCopy works on a running
 * copy's SyncScheduler and SecretStore and hands the reply to a callback when the work ends, while
 * ApplyToFiles loads the folder's files, runs a SyncEngine itself and returns the reply.
 * Asynchronous calls on the server, the keyring and the engine become waiting calls through await,
 * which spins a nested event loop. FindList fills in the list before either path writes the
 * account to the settings file. FromStatus and FromReport turn server statuses and run reports
 * into exit codes and texts.
 */
#include "core/SyncCommand.h"
#include "core/CommandApply.h"
#include "core/CommandLine.h"
#include "core/Organizer.h"
#include "core/SyncScheduler.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "tasks/TaskModel.h"
#include <QEventLoop>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace SyncCommand {
namespace {
using Command = CommandRequest::Command;

QString quoted(const QString &value) { return u'"' + value + u'"'; }

// A list as a person knows it: its display name, else the last part of
// its address.
QString nameOf(const CalDavCollection &list)
{
    if (!list.displayName.isEmpty())
        return list.displayName;
    // An address whose path is "/dav/tasks/work/" gives "work"; a path with no parts gives the
    // whole address.
    const QStringList parts = list.url.path().split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? list.url.toString() : parts.last();
}

QString namesOf(const QList<CalDavCollection> &lists)
{
    // Two lists give "Home", "Work" with their quotes; no lists give an empty string.
    QStringList names;
    for (const CalDavCollection &list : lists)
        names << quoted(nameOf(list));
    return names.join(u", "_s);
}

// Waits in a loop of its own for an asynchronous call's one answer.
template <typename Result, typename Call>
Result await(Call call)
{
    QEventLoop loop;
    std::optional<Result> got;
    call([&](const Result &result) {
        got = result;
        loop.quit();
    });
    // A call that answers at once, inside call(), has already set got, and quit() on a loop not
    // yet running would not stop a later exec(); a call that never answers keeps exec() waiting.
    if (!got)
        loop.exec();
    return *got;
}

CommandReply setUpText(const SyncAccount &account, const SecretStore::Result &stored, bool running,
                       const TextLookup &text)
{
    CommandReply reply;
    reply.out = text(TextId::CmdSyncSetUp)
                    .arg(quoted(account.listName), account.list.toString(), account.server.toString(), account.user)
        + u'\n';
    // Ok says the password is in the keyring; any other kind says, in the running copy, that it is
    // held for this run, else why it is not in the keyring, with the keyring's message or the
    // no-keyring text.
    switch (stored.kind) {
    case SecretStore::Result::Ok:
        reply.out += text(TextId::CmdSyncInKeyring) + u'\n';
        break;
    case SecretStore::Result::NoKeyring:
    case SecretStore::Result::NotFound:
    case SecretStore::Result::Failed:
        reply.out += (running ? text(TextId::CmdSyncForThisRun)
                              : text(TextId::CmdSyncNotInKeyring)
                                    .arg(stored.message.isEmpty() ? text(TextId::CmdSyncNoKeyring) : stored.message))
            + u'\n';
        break;
    }
    return reply;
}

QString statusText(const SyncAccount &account, const QDateTime &lastSuccess, const QString &lastError,
                   const TextLookup &text)
{
    if (!account.isOn())
        return text(TextId::CmdSyncStatusOff) + u'\n';
    QString out = text(TextId::CmdSyncStatusOn) + u'\n';
    out += text(TextId::CmdSyncStatusServer).arg(account.server.toString()) + u'\n';
    out += text(TextId::CmdSyncStatusUser).arg(account.user) + u'\n';
    out += text(TextId::CmdSyncStatusList).arg(quoted(account.listName), account.list.toString()) + u'\n';
    out += text(TextId::CmdSyncStatusLast)
               .arg(lastSuccess.isValid() ? lastSuccess.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss")
                                          : text(TextId::CmdSyncStatusNever))
        + u'\n';
    // ApplyToFiles always passes no error, so this line comes only from the running copy.
    if (!lastError.isEmpty())
        out += text(TextId::CmdSyncStatusError).arg(lastError) + u'\n';
    return out;
}

// Writes the account (an account that is off clears the section); the
// reply to end with when the file cannot be written.
std::optional<CommandReply> writeAccount(const QString &settingsFile, const SyncAccount &account,
                                         const TextLookup &text)
{
    try {
        IniFile ini(settingsFile);
        SyncSettings::Write(ini, account);
        ini.UpdateFile();
    } catch (const Exception &e) {
        // Any Exception from opening, writing or updating the file becomes a FileError reply
        // naming the file and the message; success gives no reply.
        return CommandReply::Error(ExitCode::FileError, text(TextId::CmdCannotWrite).arg(settingsFile, e.message()));
    }
    return std::nullopt;
}

CommandReply offText(const SecretStore::Result &removed, const TextLookup &text)
{
    CommandReply reply;
    reply.out = text(TextId::CmdSyncOffDone) + u'\n';
    // Only a Failed removal adds the err text; NotFound and NoKeyring end quietly.
    if (removed.kind == SecretStore::Result::Failed)
        reply.err = text(TextId::CmdSyncKeyringLeft).arg(removed.message);
    return reply;
}
}

CommandReply FromStatus(const CalDavStatus &status, const TextLookup &text)
{
    switch (status.kind) {
    case CalDavStatus::Ok:
        // A default reply; FromReport tells this case apart by its exit code being Done.
        return {};
    case CalDavStatus::Unauthorized:
        return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncUnauthorized).arg(status.message));
    case CalDavStatus::InsecureAddress:
        return CommandReply::Error(ExitCode::BadValue, text(TextId::CmdSyncFailed).arg(status.message));
    default:
        return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncFailed).arg(status.message));
    }
}

CommandReply FromReport(const SyncReport &report, const TextLookup &text)
{
    switch (report.outcome) {
    case SyncReport::Done:
        // The seven counts fill the report text's placeholders in this order: here, then there,
        // then conflicts.
        return {ExitCode::Done,
                text(TextId::CmdSyncReport)
                        .arg(report.addedHere)
                        .arg(report.changedHere)
                        .arg(report.deletedHere)
                        .arg(report.addedThere)
                        .arg(report.changedThere)
                        .arg(report.deletedThere)
                        .arg(report.conflicts)
                    + u'\n',
                {},
                CommandReply::Then::Nothing};
    case SyncReport::NotSetUp:
        return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncNotSetUp));
    case SyncReport::ServerEmptied:
        return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncServerEmptied));
    case SyncReport::Failed:
        break;
    }
    // A failed run whose status is Ok would map to Done; it is made SyncFailed so a failed run
    // never exits as done.
    const CommandReply failed = FromStatus(report.status, text);
    return failed.exitCode == ExitCode::Done
        ? CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncFailed).arg(report.status.message))
        : failed;
}

Found FindList(const CommandRequest &setup, const TextLookup &text, int timeoutMs)
{
    Found result{setup, std::nullopt};
    CalDavClient client;
    client.setTimeout(timeoutMs);
    client.setCredentials(setup.syncUser, setup.password);
    const CalDavDiscovery found = await<CalDavDiscovery>(
        [&](auto done) { client.discover(QUrl(setup.syncServer), done); });
    if (!found.status.ok()) {
        result.error = FromStatus(found.status, text);
        return result;
    }
    if (setup.syncNewList) {
        const CalDavWrite made = await<CalDavWrite>([&](auto done) {
            // The new collection gets a fresh UUID as its second argument with the requested name;
            // only its address is filled in, syncListName stays as asked.
            client.createTaskList(found.home, QUuid::createUuid().toString(QUuid::WithoutBraces), setup.syncListName,
                                  done);
        });
        if (!made.status.ok()) {
            result.error = FromStatus(made.status, text);
            return result;
        }
        result.request.syncList = made.url.toString();
        result.request.syncNewList = false;
        return result;
    }
    const QList<CalDavCollection> &lists = found.taskLists;
    const CalDavCollection *chosen = nullptr;
    if (!setup.syncListName.isEmpty()) {
        // With no break, the last list of that name wins when several share it.
        for (const CalDavCollection &list : lists)
            if (nameOf(list) == setup.syncListName)
                chosen = &list;
        if (!chosen) {
            result.error = CommandReply::Error(
                ExitCode::BadValue, text(TextId::CmdSyncNoSuchList).arg(quoted(setup.syncListName), namesOf(lists)));
            return result;
        }
    } else if (lists.isEmpty()) {
        result.error = CommandReply::Error(ExitCode::BadValue, text(TextId::CmdSyncNoLists));
        return result;
    } else if (lists.size() > 1) {
        result.error = CommandReply::Error(ExitCode::BadValue, text(TextId::CmdSyncChooseList).arg(namesOf(lists)));
        return result;
    } else {
        chosen = &lists.first();
    }
    result.request.syncList = chosen->url.toString();
    result.request.syncListName = nameOf(*chosen);
    return result;
}

// Only the interval is kept from before; the password is not part of the account.
SyncAccount AccountOf(const CommandRequest &setup, const SyncAccount &before)
{
    SyncAccount account;
    account.server = QUrl(setup.syncServer);
    account.user = setup.syncUser;
    account.list = QUrl(setup.syncList);
    account.listName = setup.syncListName;
    account.intervalMinutes = before.intervalMinutes;
    return account;
}

void ApplyInRunningCopy(SyncScheduler &scheduler, SecretStore &secrets, const QString &settingsFile,
                        const CommandRequest &request, std::function<TextLookup()> texts,
                        std::function<void(const CommandReply &)> answer)
{
    // Replies given at once use this lookup; the callbacks call texts() again when they answer, so
    // the language in force then is used.
    const TextLookup text = texts();
    const SyncAccount before = SyncSettings::Read(IniFile(settingsFile));
    switch (request.command) {
    case Command::SyncSetup: {
        // The list and password must already be filled in, by FindList in the command's own
        // process.
        if (request.syncList.isEmpty() || request.password.isEmpty()) {
            answer(CommandReply::Error(ExitCode::Usage, text(TextId::CmdBadRequest).arg(u"no list or no password"_s)));
            return;
        }
        const SyncAccount account = AccountOf(request, before);
        // The file is written before the scheduler gets the account: a failed write leaves the
        // scheduler as it was.
        if (auto failed = writeAccount(settingsFile, account, text)) {
            answer(*failed);
            return;
        }
        scheduler.setAccount(account, request.password, [account, texts, answer](const SecretStore::Result &stored) {
            answer(setUpText(account, stored, true, texts()));
        });
        return;
    }
    case Command::SyncNow:
        // Refused only when both the file and the scheduler say off.
        if (!before.isOn() && !scheduler.status().on) {
            answer(CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncNotSetUp)));
            return;
        }
        scheduler.syncNow([texts, answer](const SyncReport &report) { answer(FromReport(report, texts())); });
        return;
    case Command::SyncStatus: {
        const SyncScheduler::Status status = scheduler.status();
        // The account comes from the file; the last success and error come from the scheduler.
        answer({ExitCode::Done, statusText(before, status.lastSuccess, status.lastError, text), {},
                CommandReply::Then::Nothing});
        return;
    }
    case Command::SyncOff: {
        // The file is cleared, the scheduler stopped, then the password removed under the old
        // account's key; with no account on there is no key and the reply comes at once.
        if (auto failed = writeAccount(settingsFile, SyncAccount{}, text)) {
            answer(*failed);
            return;
        }
        scheduler.turnOff();
        if (!before.isOn()) {
            answer(offText({}, text));
            return;
        }
        secrets.remove(before.secretKey(), [texts, answer](const SecretStore::Result &removed) {
            answer(offText(removed, texts()));
        });
        return;
    }
    default:
        answer(CommandReply::Error(ExitCode::Usage, text(TextId::CmdBadRequest).arg(u"not a sync command"_s)));
        return;
    }
}

CommandReply ApplyToFiles(const QString &folder, const CommandRequest &request, PasswordSource passwordFromInput)
{
    const std::unique_ptr<LanguageTexts> language = CommandLine::Texts(folder);
    const TextLookup text = language->lookup();
    Organizer core(folder);
    const QString settingsFile = core.SettingsFilePath();
    const SyncAccount before = SyncSettings::Read(IniFile(settingsFile));
    SecretStore secrets;
    switch (request.command) {
    case Command::SyncSetup: {
        const SyncAccount account = AccountOf(request, before);
        if (auto failed = writeAccount(settingsFile, account, text))
            return *failed;
        // Here the keyring write is waited for and reported with its reason, as running is false.
        const auto stored = await<SecretStore::Result>(
            [&](auto done) { secrets.write(account.secretKey(), request.password, done); });
        return setUpText(account, stored, false, text);
    }
    case Command::SyncOff: {
        if (auto failed = writeAccount(settingsFile, SyncAccount{}, text))
            return *failed;
        if (!before.isOn())
            return offText({}, text);
        return offText(await<SecretStore::Result>([&](auto done) { secrets.remove(before.secretKey(), done); }), text);
    }
    case Command::SyncNow:
    case Command::SyncStatus:
        break;
    default:
        return CommandReply::Error(ExitCode::Usage, text(TextId::CmdBadRequest).arg(u"not a sync command"_s));
    }

    // Status with sync off needs none of the data files loaded.
    if (request.command == Command::SyncStatus && !before.isOn())
        return {ExitCode::Done, statusText(before, {}, {}, text), {}, CommandReply::Then::Nothing};
    if (!before.isOn())
        return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncNotSetUp));
    if (auto failed = CommandApply::LoadFiles(core, text))
        return *failed;
    SyncEngine engine(core);
    if (request.command == Command::SyncStatus)
        return {ExitCode::Done, statusText(before, engine.lastSuccess(), {}, text), {}, CommandReply::Then::Nothing};

    const auto kept = await<SecretStore::Result>([&](auto done) { secrets.read(before.secretKey(), done); });
    // A keyring-less store may still hold it for this process's run.
    QString password = kept.secret;
    if (password.isEmpty()) {
        // The reason shown: the keyring's message, else its key when it had no entry, else the
        // no-keyring text.
        const QString why = !kept.message.isEmpty() ? kept.message
            : kept.kind == SecretStore::Result::NotFound ? before.secretKey()
                                                          : text(TextId::CmdSyncNoKeyring);
        // Without a source, or with nothing typed, the run is refused with that reason.
        const std::optional<QString> typed = passwordFromInput ? passwordFromInput(why) : std::nullopt;
        if (!typed || typed->isEmpty())
            return CommandReply::Error(ExitCode::SyncFailed, text(TextId::CmdSyncPasswordNeeded).arg(why));
        password = *typed;
    }
    engine.setAccount(before, password);
    // The revision before the run tells afterwards whether the run changed any row.
    const quint64 revision = core.Tasks().revision();
    const SyncReport report = await<SyncReport>([&](auto done) { engine.run(done); });
    engine.client().closeIdleConnections();
    if (core.Tasks().revision() != revision) {
        if (auto failed = CommandApply::SaveFiles(core, text))
            return *failed;
    } else {
        // The rows as they were, but what the run learnt of each task (its
        // address and tag on the server) is in the side file: written
        // before the process ends.
        core.SaveIfChanged();
    }
    return FromReport(report, text);
}
}
