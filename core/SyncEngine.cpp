#include "core/SyncEngine.h"
#include "core/Organizer.h"
#include "tasks/TaskModel.h"
#include <QMetaObject>

struct SyncEngine::State {
    CalDavClient client;
    QString password;
};

SyncEngine::SyncEngine(Organizer &organizer, QObject *parent)
    : QObject(parent), m_organizer(organizer), m_state(std::make_unique<State>())
{
    connect(&m_organizer.Tasks(), &TaskModel::revised, this, &SyncEngine::localChangesPending);
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::setAccount(const SyncAccount &account, const QString &password)
{
    m_account = account;
    m_state->password = password;
    m_state->client.setCredentials(account.user, password);
}

CalDavClient &SyncEngine::client()
{
    return m_state->client;
}

bool SyncEngine::isRunning() const
{
    return false;
}

void SyncEngine::run(std::function<void(const SyncReport &)> done)
{
    QMetaObject::invokeMethod(this, [this, done] {
        SyncReport report;
        report.outcome = SyncReport::NotSetUp;
        report.finishedAt = QDateTime::currentDateTimeUtc();
        emit finished(report);
        if (done)
            done(report);
    }, Qt::QueuedConnection);
}

QDateTime SyncEngine::lastSuccess() const
{
    return {};
}
