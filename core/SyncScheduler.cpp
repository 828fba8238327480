#include "core/SyncScheduler.h"

struct SyncScheduler::State {
    SyncEngine &engine;
    SecretStore &secrets;
    SyncAccount account;
};

SyncScheduler::SyncScheduler(SyncEngine &engine, SecretStore &secrets, QObject *parent)
    : QObject(parent), m_state(new State{engine, secrets, {}})
{
}

SyncScheduler::~SyncScheduler() = default;

void SyncScheduler::setAccount(const SyncAccount &account)
{
    m_state->account = account;
}

void SyncScheduler::setAccount(const SyncAccount &account, const QString &password,
                               std::function<void(const SecretStore::Result &)> stored)
{
    m_state->account = account;
    m_state->engine.setAccount(account, password);
    m_state->secrets.write(account.secretKey(), password, std::move(stored));
}

void SyncScheduler::turnOff()
{
    m_state->account = {};
}

void SyncScheduler::start() {}

void SyncScheduler::syncNow(std::function<void(const SyncReport &)> done)
{
    m_state->engine.run(std::move(done));
}

SyncScheduler::Status SyncScheduler::status() const
{
    Status s;
    s.on = m_state->account.isOn();
    s.running = m_state->engine.isRunning();
    s.lastSuccess = m_state->engine.lastSuccess();
    return s;
}
