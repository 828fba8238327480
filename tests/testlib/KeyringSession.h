#pragma once
// A private D-Bus session for this test process, with or without a real
// Secret Service (Debian's gnome-keyring, its login keyring unlocked with a
// test password and kept in a throw-away folder). Everything it starts is
// stopped when it goes, also when the test fails.
//
// The session bus and the keyring library's choices are made once per
// process, so a test program makes one of these before anything touches the
// keyring, and keeps it for its whole run.
#include "platform/SecretStore.h"
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

class KeyringSession {
public:
    enum Kind { WithKeyring, WithoutKeyring };
    explicit KeyringSession(Kind kind);
    ~KeyringSession();
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    // Starts the bus (and the keyring), waiting boundedly until the Secret
    // Service answers; points this process's session bus at it. False, with
    // the reason in error(), when it does not come up.
    bool start();
    QString error() const { return m_error; }
    // The folder the session and the keyring keep their files in.
    QString folder() const { return m_dir.path(); }
    // Stops the keyring in its tracks (SIGSTOP): still on the bus, never
    // answering, as a keyring that hangs at login.
    void freezeKeyring();
    // Lets a frozen keyring go on (SIGCONT): it answers again, the calls
    // held meanwhile first.
    void thawKeyring();

private:
    void stop();

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_oldAddress;
    bool m_hadAddress = false;
    QString m_error;
};

// Makes one SecretStore call and runs the event loop until it answers, or
// gives nothing after `timeoutMs`.
std::optional<SecretStore::Result> awaitSecret(
    const std::function<void(std::function<void(const SecretStore::Result &)>)> &call, int timeoutMs = 10000);
// The files under `folder` whose bytes hold `secret` (as UTF-8 or UTF-16).
QStringList filesHolding(const QString &folder, const QString &secret);
