#include "platform/SecretStore.h"
#include <QHash>
#include <QMetaObject>
#include <QPointer>

// Until the keyring is wired in, every password is kept for the run only.
namespace {
QHash<QString, QString> &runSecrets()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

void later(SecretStore *store, std::function<void()> fn)
{
    QMetaObject::invokeMethod(store, std::move(fn), Qt::QueuedConnection);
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
    later(this, [key, done] {
        const auto it = runSecrets().constFind(key);
        done(it == runSecrets().cend() ? Result{Result::NotFound, {}, {}} : Result{Result::NoKeyring, *it, {}});
    });
}

void SecretStore::write(const QString &key, const QString &secret, std::function<void(const Result &)> done)
{
    runSecrets().insert(key, secret);
    later(this, [done] { done(Result{Result::NoKeyring, {}, {}}); });
}

void SecretStore::remove(const QString &key, std::function<void(const Result &)> done)
{
    runSecrets().remove(key);
    later(this, [done] { done(Result{Result::Ok, {}, {}}); });
}
