#pragma once
// The seam a test's sync engine goes in by, and the events the scheduler
// takes from the system, for tests to give. Only SyncScheduler.cpp and the
// tests include this header; the program's scheduler always runs the
// SyncEngine it is made with.
#include "core/SyncEngine.h"
#include "core/SyncScheduler.h"
#include <QObject>

// What the scheduler asks of an engine.
class SyncRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setAccount(const SyncAccount &account, const QString &password) = 0;
    // Starts a run, or joins the one under way; `done` once, at its end.
    virtual void run(std::function<void(const SyncReport &)> done) = 0;
    virtual QDateTime lastSuccess() const = 0;

signals:
    void localChangesPending();
};

namespace SyncSchedulerSeam {
// A scheduler on `runner` instead of a SyncEngine; the runner outlives it.
std::unique_ptr<SyncScheduler> make(SyncRunner &runner, SecretStore &secrets);
// The network came back (as QNetworkInformation would report it).
void networkCameBack(SyncScheduler &scheduler);
}
