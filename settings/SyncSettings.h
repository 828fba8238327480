#pragma once
// The sync account as the settings file keeps it: section "Sync". Never the
// password: that lives in the desktop's keyring (SecretStore).
#include <QString>
#include <QUrl>

class IniFile;

namespace SyncSettings {
inline const QString Section = QStringLiteral("Sync");
inline const QString KeyServer = QStringLiteral("Server");
inline const QString KeyUser = QStringLiteral("User");
inline const QString KeyList = QStringLiteral("List");
inline const QString KeyListName = QStringLiteral("ListName");
inline const QString KeyInterval = QStringLiteral("Interval");
// The intervals a person can choose, in minutes; 0 syncs only when asked.
inline constexpr int Intervals[] = {0, 5, 15, 30, 60};
inline constexpr int DefaultInterval = 15;
}

struct SyncAccount {
    QUrl server;         // as the person gave it
    QString user;
    QUrl list;           // the task list (a calendar collection) synced with
    QString listName;    // its display name, as the server gave it
    int intervalMinutes = SyncSettings::DefaultInterval;

    // Sync is on when a task list is chosen.
    bool isOn() const { return list.isValid() && !list.isEmpty(); }
    // The keyring entry's name for this account's password.
    QString secretKey() const;

    bool operator==(const SyncAccount &) const = default;
};

namespace SyncSettings {
// A missing section is an account that is off; an interval not in
// Intervals reads as the default.
SyncAccount Read(const IniFile &ini);
// Writes every key of the section (an account that is off clears them).
void Write(IniFile &ini, const SyncAccount &account);
}
