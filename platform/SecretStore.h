#pragma once
// The sync password in the desktop's keyring, through the Secret Service.
// Never in a file: with no keyring the password is kept in this object for
// the run only, and the caller tells the person so (once).
#include <QObject>
#include <QString>
#include <functional>

class SecretStore : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum Kind {
            Ok,
            NotFound,     // the keyring has no entry of that name
            NoKeyring,    // no Secret Service: kept for this run only
            Failed,       // the keyring refused (locked, denied, timed out)
        };
        Kind kind = Ok;
        QString secret;   // on Ok (and NoKeyring, when kept for the run; empty when none was)
        QString message;  // for the log: never the secret
    };

    explicit SecretStore(QObject *parent = nullptr);
    ~SecretStore() override;

    // Each call returns at once and answers later from the event loop; the
    // answer is never given after the store is gone.
    void read(const QString &key, std::function<void(const Result &)> done);
    void write(const QString &key, const QString &secret, std::function<void(const Result &)> done);
    void remove(const QString &key, std::function<void(const Result &)> done);

    // The service name the entries are kept under.
    static QString serviceName();

    // How long a call waits for the keyring before it answers Failed (a
    // keyring that is installed but never answers would otherwise hold the
    // answer until the bus gives up, minutes later).
    void setAnswerTimeout(int milliseconds) { m_answerTimeoutMs = milliseconds; }

private:
    int m_answerTimeoutMs = 20000;
};
