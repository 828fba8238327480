#pragma once
// Two-way sync of the list with one task list on a CalDAV server. One run
// asks the list what changed since the last run, merges field by field
// against the state both sides had at the last sync (kept in the side
// file), and sends what changed here. Widget-free, and never waits on the
// network: the window, the alarms and the tray go on while a run is out.
#include "core/CalDavClient.h"
#include "settings/SyncSettings.h"
#include <QDateTime>
#include <QObject>
#include <functional>

class Organizer;

struct SyncReport {
    enum Outcome {
        Done,
        Failed,          // status says why
        NotSetUp,        // no account, or no password yet
        ServerEmptied,   // the server's list came back empty while many tasks were synced: nothing applied
    };
    Outcome outcome = Done;
    CalDavStatus status;     // the error that stopped the run, when Failed
    int addedHere = 0, changedHere = 0, deletedHere = 0;
    int addedThere = 0, changedThere = 0, deletedThere = 0;
    int conflicts = 0;       // tasks kept twice: the server's, and ours as a new task
    int requests = 0;        // HTTP requests the run made
    QDateTime finishedAt;    // UTC

    bool ok() const { return outcome == Done; }
};

class SyncEngine : public QObject {
    Q_OBJECT
public:
    explicit SyncEngine(Organizer &organizer, QObject *parent = nullptr);
    ~SyncEngine() override;

    // The account and password the next run uses. A different task list
    // than the side file's state names starts afresh (a first sync).
    void setAccount(const SyncAccount &account, const QString &password);
    const SyncAccount &account() const { return m_account; }
    CalDavClient &client();

    bool isRunning() const;
    // Starts a run, or joins the one under way; `done` is called once, when
    // it ends.
    void run(std::function<void(const SyncReport &)> done);

    // The end of the last run that succeeded, kept in the side file; null
    // when none has.
    QDateTime lastSuccess() const;

    // The points between a run's phases: the server's changes fetched (not
    // merged yet), the new tasks' addresses written to the side file
    // (nothing sent yet), and each task's write sent (its answer not in
    // yet). A hook (for tests) runs at each; false stops the run there as if
    // the program were killed, except at Sent, where it is not heeded.
    enum class Phase { Fetched, Recorded, Sent };
    void setPhaseHook(std::function<bool(Phase)> hook);

signals:
    // The tasks changed here other than by a run applying the server's
    // changes: a run is due soon.
    void localChangesPending();
    void finished(const SyncReport &report);

private:
    struct State;
    Organizer &m_organizer;
    SyncAccount m_account;
    std::unique_ptr<State> m_state;
};
