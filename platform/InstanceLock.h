#pragma once
// One running copy per data file. The first copy holds an advisory lock on a
// lock file beside the data file's real location (the end of its links) for
// its whole run (the kernel drops it when the process ends, even after
// kill -9); a later copy using the same file finds it held, asks the first to
// come forward over a local socket named from that location, and ends.
#include <QObject>
#include <QString>

class QLocalServer;

class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,       // we hold the lock: run
        Second,      // another copy holds it: ask it to come forward and end
        Unguarded,   // no lock can be had here (read-only folder): run without the guarantee
    };

    // The lock file of the usual data file "Tidemarkpost.dat".
    inline static const QString LockFileName = QStringLiteral("Tidemarkpost.lock");

    explicit InstanceLock(const QString &dataFile, QObject *parent = nullptr);
    ~InstanceLock() override;

    // Takes the lock without waiting. Call once.
    Role Acquire();
    // Why the role is Unguarded, for the error log.
    const QString &failure() const { return m_failure; }
    QString lockFilePath() const;
    // The error log's line for a run without the guarantee.
    static QString UnguardedMessage(const QString &lockFile, const QString &reason)
    {
        return QStringLiteral("Cannot create file %1 (%2): a second copy using the same data file will not be stopped")
            .arg(lockFile, reason);
    }

    // Where the data file really is: its links followed to their end, and
    // the folders on the way resolved, even when that end does not exist yet.
    static QString RealLocation(const QString &dataFile);

    // First copy: listens for later copies. A socket left by a crashed first
    // copy is removed, since holding the lock proves nobody listens on it.
    bool Listen();
    // Second copy: asks the first to come forward, waiting up to `timeoutMs`
    // for it to listen (it may still be starting). Touches no file of ours.
    bool AskFirstToComeForward(int timeoutMs);

    // The local socket's name: from a hash of the data file's real location,
    // so copies on different data files never meet.
    static QString ServerName(const QString &dataFile);

signals:
    void comeForwardRequested();

private:
    QString m_realDataFile;
    int m_fd = -1;
    QString m_failure;
    QLocalServer *m_server = nullptr;
};
