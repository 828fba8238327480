#pragma once
// When the list syncs, and what the person hears of it. Runs 5 s after the
// start, 20 s after the last change here, every interval (a wall-clock
// timer, so a suspend does not stretch it), when the network comes back,
// after a resume, and when asked. Backs off after failures (1 min doubling
// to 2 h, or the server's Retry-After); a keyring that refused the password
// is one, and is asked again before the next run. Tells the person (tell)
// once per new error that needs them: a wrong password, a certificate, a
// list gone, a server list emptied, and 24 h with no success; offline and
// server errors stay quiet. Never opens a window.
#include "core/SyncEngine.h"
#include "i18n/Texts.h"
#include "platform/SecretStore.h"
#include "settings/SyncSettings.h"
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class SyncRunner;

class SyncScheduler : public QObject {
    Q_OBJECT
public:
    SyncScheduler(SyncEngine &engine, SecretStore &secrets, QObject *parent = nullptr);
    ~SyncScheduler() override;

    // The account in force; its password is read from the keyring.
    void setAccount(const SyncAccount &account);
    // An account with the password just typed: kept in the keyring (or for
    // the run when there is none; `stored` tells which) and used at once.
    void setAccount(const SyncAccount &account, const QString &password,
                    std::function<void(const SecretStore::Result &)> stored);
    // Sync off: the timers stop and the password leaves the keyring.
    void turnOff();

    // Begins the timers (the first run 5 s later). An interval of 0 runs only
    // when asked.
    void start();
    // The language the messages and the status are told in (built-in until
    // set).
    void setTexts(const TextLookup &text);
    // Runs now (or joins the run under way) and reports its end.
    void syncNow(std::function<void(const SyncReport &)> done);

    struct Status {
        bool on = false;
        bool running = false;
        QDateTime lastSuccess;          // UTC; null when never
        QString lastError;              // of the last run, empty when it succeeded
        QDateTime nextRun;              // UTC; null when none is planned
        bool passwordForThisRunOnly = false;   // no keyring
    };
    Status status() const;

    // What went wrong in a run (or a call of the account dialog), as the
    // status and the messages say it.
    static QString errorText(const SyncReport &report, const TextLookup &text);

signals:
    void statusChanged();
    // One tray message for the person.
    void tell(const QString &message);

private:
    struct State;
    friend struct SyncSchedulerAccess;   // the test seam
    SyncScheduler(std::unique_ptr<SyncRunner> own, SyncRunner *runner, SecretStore &secrets, QObject *parent);
    void networkCameBack();
    std::unique_ptr<State> m_state;
};
