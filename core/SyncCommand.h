#pragma once
// The sync commands of the command line: `sync setup`, `sync now`,
// `sync status` and `sync off`, carried out by the running copy (on its
// scheduler) or, when none runs, on the files of the folder.
//
// - sync setup URL --user NAME [--list NAME | --new-list NAME]: the
//   command's own process finds the account's task lists (FindList) with
//   the password read from its standard input: the list named, else the only
//   one there is, or a new one made by that name. Then the [Sync] section is
//   written and the password given to the keyring, by the running copy
//   (which syncs with it from then on) or here. Prints what was set up and
//   whether the password is in the keyring.
// - sync now: one run, waited for; prints what it did. On the files the
//   password comes from the keyring or, when none gives it, from the
//   caller (standard input that is no terminal).
// - sync status: on or off, server, user, list (name and address), the last
//   successful sync, and the running copy's last error.
// - sync off: the section cleared, the password out of the keyring, and the
//   running copy stops syncing.
//
// Exit codes: a server that cannot be reached, refuses the password or
// fails, a sync not set up, and a keyring that will not give the password
// are SyncFailed; a list that is not there or not named when it must be,
// and a plain http:// address to another machine, are BadValue.
#include "core/CommandRequest.h"
#include "core/SyncEngine.h"
#include "i18n/Texts.h"
#include "settings/SyncSettings.h"
#include <functional>
#include <optional>

class SecretStore;
class SyncScheduler;

namespace SyncCommand {

// What FindList gives: the request with syncList and syncListName filled
// in (the list's address and the name the server gives it), or the reply
// to end with.
struct Found {
    CommandRequest request;
    std::optional<CommandReply> error;
};
// Asks the server of a sync setup request (with its password) for its task
// lists, and makes one for --new-list. Runs an event loop until the server
// has answered (a QCoreApplication must exist); `timeoutMs` bounds each
// request made.
Found FindList(const CommandRequest &setup, const TextLookup &text, int timeoutMs = 30000);

// The account a sync setup request names, the interval kept from `before`.
SyncAccount AccountOf(const CommandRequest &setup, const SyncAccount &before);

// In the running copy: carries out a sync command on its scheduler and the
// settings file at `settingsFile`; the reply goes to `answer`, at once or
// when the work (the keyring, a run) has ended, in the language in force
// then (`texts`).
void ApplyInRunningCopy(SyncScheduler &scheduler, SecretStore &secrets, const QString &settingsFile,
                        const CommandRequest &request, std::function<TextLookup()> texts,
                        std::function<void(const CommandReply &)> answer);

// With no copy running, on the files of `folder` (with its trailing "/"):
// the caller holds the folder's lock, and a QCoreApplication must exist (no
// display is needed). `passwordFromInput` is asked for the password when
// the keyring cannot give it (with the keyring's reason); nothing means
// there is none to read.
using PasswordSource = std::function<std::optional<QString>(const QString &why)>;
CommandReply ApplyToFiles(const QString &folder, const CommandRequest &request, PasswordSource passwordFromInput);

// The reply for the end of a run.
CommandReply FromReport(const SyncReport &report, const TextLookup &text);
// The reply for a call to the server that failed.
CommandReply FromStatus(const CalDavStatus &status, const TextLookup &text);
}
