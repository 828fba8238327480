#include "platform/SecretStore.h"
#include <qt6keychain/keychain.h>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
// Passwords kept for this run because there is no keyring to hold them.
// Shared by every store of the process, so that whoever asks later in the
// run finds what was typed.
QHash<QString, QString> &runSecrets()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

// No Secret Service on the session bus, or no session bus at all: nothing
// can keep the password past this run.
bool noKeyring(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented)
        return true;
    if (job.error() != QKeychain::OtherError)
        return false;
    const QString why = job.errorString();
    static const char *const signs[] = {
        "was not provided by any .service files",   // no activatable service
        "ServiceUnknown",
        "Cannot autolaunch D-Bus",                   // no session bus
        "Could not connect",
        "DBUS_SESSION_BUS_ADDRESS",
        "No such interface",
        "Cannot spawn a message bus",
    };
    for (const char *sign : signs)
        if (why.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

// Runs `job` and answers `done` exactly once, on the store's thread, unless
// the store is gone by then. The job is not the store's child: deleting a
// job whose D-Bus call is still out would leave that call's callback
// pointing at freed memory, so each job deletes itself when it finishes.
void runJob(SecretStore *store, int timeoutMs, QKeychain::Job *job, const QString &key,
            std::function<SecretStore::Result(QKeychain::Job &)> answer,
            std::function<void(const SecretStore::Result &)> done)
{
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    auto answered = std::make_shared<bool>(false);
    auto timeout = new QTimer(store);
    timeout->setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, store, [answered, timeout, answer, done](QKeychain::Job *j) {
        // After the time-out the timer is gone: a late answer must not
        // touch it.
        if (*answered)
            return;
        *answered = true;
        timeout->deleteLater();
        const SecretStore::Result r = answer(*j);
        if (done)
            done(r);
    });
    QObject::connect(timeout, &QTimer::timeout, store, [answered, timeout, done] {
        timeout->deleteLater();
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(SecretStore::Result{SecretStore::Result::Failed, {}, QStringLiteral("the keyring did not answer")});
    });
    // A keyring that is installed but does not start can leave a call
    // hanging until the bus gives up; the caller hears Failed before, and
    // the job's own late answer is dropped.
    timeout->start(timeoutMs);
    job->start();
}

SecretStore::Result failure(const QKeychain::Job &job)
{
    return SecretStore::Result{SecretStore::Result::Failed, {}, job.errorString()};
}
}

SecretStore::SecretStore(QObject *parent) : QObject(parent) {}
SecretStore::~SecretStore() = default;

QString SecretStore::serviceName()
{
    return QStringLiteral("Tidemarkpost");
}

void SecretStore::read(const QString &key, std::function<void(const Result &)> done)
{
    auto job = new QKeychain::ReadPasswordJob(serviceName());
    runJob(this, m_answerTimeoutMs, job, key, [key, job](QKeychain::Job &j) -> Result {
        if (j.error() == QKeychain::NoError)
            return Result{Result::Ok, job->textData(), {}};
        if (j.error() == QKeychain::EntryNotFound) {
            // Typed earlier in this run while the keyring was away.
            const auto kept = runSecrets().constFind(key);
            if (kept != runSecrets().cend())
                return Result{Result::NoKeyring, *kept, {}};
            return Result{Result::NotFound, {}, {}};
        }
        if (noKeyring(j))
            return Result{Result::NoKeyring, runSecrets().value(key), j.errorString()};
        return failure(j);
    }, std::move(done));
}

void SecretStore::write(const QString &key, const QString &secret, std::function<void(const Result &)> done)
{
    auto job = new QKeychain::WritePasswordJob(serviceName());
    job->setTextData(secret);
    runJob(this, m_answerTimeoutMs, job, key, [key, secret](QKeychain::Job &j) -> Result {
        if (j.error() == QKeychain::NoError) {
            runSecrets().remove(key);
            return Result{Result::Ok, {}, {}};
        }
        if (noKeyring(j)) {
            runSecrets().insert(key, secret);
            return Result{Result::NoKeyring, {}, j.errorString()};
        }
        return failure(j);
    }, std::move(done));
}

void SecretStore::remove(const QString &key, std::function<void(const Result &)> done)
{
    // Gone from this run at once, whatever the keyring answers.
    runSecrets().remove(key);
    auto job = new QKeychain::DeletePasswordJob(serviceName());
    runJob(this, m_answerTimeoutMs, job, key, [](QKeychain::Job &j) -> Result {
        if (j.error() == QKeychain::NoError || j.error() == QKeychain::EntryNotFound)
            return Result{Result::Ok, {}, {}};
        if (noKeyring(j))
            return Result{Result::NoKeyring, {}, j.errorString()};
        return failure(j);
    }, std::move(done));
}
