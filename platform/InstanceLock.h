#pragma once
// One running copy per data file. The first copy holds an advisory lock on a
// lock file beside the data file's real location (the end of its links) for
// its whole run (the kernel drops it when the process ends, even after
// kill -9); a later copy using the same file finds it held, asks the first to
// come forward over a local socket in the user's private runtime folder, and
// ends. A command of the command line takes the lock too while it works on
// the files, but never listens: a later copy that finds nobody listening
// tries the lock again meanwhile, and runs as the first once it has it.
#include "platform/InstanceRequest.h"
#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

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

    // How many later copies the first one talks to at once; more are turned
    // away at once, so that connections nobody answers for cannot use up
    // the program's files.
    static constexpr int MaxClients = 8;
    // A client that has not sent its whole request by then is dropped.
    static constexpr int ClientTimeoutMs = 3000;

    explicit InstanceLock(const QString &dataFile, QObject *parent = nullptr);
    ~InstanceLock() override;

    // Takes the lock without waiting. Call once.
    Role Acquire();
    // Why the role is Unguarded or Listen() failed, for the error log.
    const QString &failure() const { return m_failure; }
    QString lockFilePath() const;
    // The error log's line for a run without the guarantee.
    static QString UnguardedMessage(const QString &lockFile, const QString &reason)
    {
        return QStringLiteral("Cannot create file %1 (%2): a second copy using the same data file will not be stopped")
            .arg(lockFile, reason);
    }
    // The error log's line for a first copy that cannot listen.
    static QString NotListeningMessage(const QString &socket, const QString &reason)
    {
        return QStringLiteral("Cannot create file %1 (%2): a second copy will not bring this one forward")
            .arg(socket.isEmpty() ? QStringLiteral("for the single-copy socket") : socket, reason);
    }

    // Where the data file really is: its links followed to their end, and
    // the folders on the way resolved, even when that end does not exist yet.
    static QString RealLocation(const QString &dataFile);

    // First copy: listens for later copies. A socket left by a crashed first
    // copy is removed, since holding the lock proves nobody listens on it;
    // one that belongs to another user is left alone and we do not listen.
    bool Listen();
    // First copy: clients whose first bytes the protocol claims talk in it
    // from now on; before, and without one, every client is read as a
    // one-line request.
    void setProtocol(InstanceProtocol protocol);

    enum class Asked {
        Heard,      // the first copy took the request
        Unheard,    // nobody took it in time, or somebody we must not talk to; failure() says which
        TookOver,   // the lock came free meanwhile and is ours: we are the first copy now
    };
    // Second copy: asks the first to come forward, waiting up to `timeoutMs`
    // for it to listen (it may still be starting) or to have room for us.
    // Talks only to a server of our own user. Touches no file of ours.
    Asked AskFirstToComeForward(int timeoutMs);
    // Second copy: sends `request`, a whole message of the first copy's
    // protocol, and reads the answer until the first copy closes; waits as
    // AskFirstToComeForward does, and again up to `timeoutMs` for the
    // answer (longer while it keeps coming). A copy that closes without a
    // word (no room for us yet) is asked again.
    Asked Ask(const QByteArray &request, int timeoutMs, QByteArray *answer);
    // The same, waiting up to `answerTimeoutMs` between the answer's bytes:
    // for a request whose work takes long (a sync run).
    Asked Ask(const QByteArray &request, int timeoutMs, QByteArray *answer, int answerTimeoutMs);

    // The socket's path: in the private folder, named from a hash of the
    // data file's real location, so copies on different data files never
    // meet. Empty, with failure() saying why, when there is no private folder.
    QString socketPath();
    // The private folder: $XDG_RUNTIME_DIR when it is ours and closed to
    // others; with the variable unset, <sessions>/<uid> when that is; else a
    // folder of our own in the temporary folder (made 0700 and checked to be
    // ours and no link). Empty, with `why`, when none.
    static QString PrivateFolder(QString *why, const QString &sessions = SessionFolders);
    // Where the login manager makes each user's session folder.
    inline static const QString SessionFolders = QStringLiteral("/run/user");

    // Tests shorten the wait for a silent client.
    void setClientTimeoutForTests(int ms) { m_clientTimeoutMs = ms; }

signals:
    void comeForwardRequested();

private:
    enum class Talk { Heard, Again, Failed };
    // Connects to the first copy and has `talk` talk to it: Again (closed on
    // us) connects anew. While nobody listens, tries the lock.
    Asked reachFirst(int timeoutMs, const std::function<Talk(QLocalSocket &)> &talk);
    bool tryLock();

    QString m_realDataFile;
    int m_fd = -1;
    QString m_failure;
    QLocalServer *m_server = nullptr;
    int m_clients = 0;
    int m_clientTimeoutMs = ClientTimeoutMs;
    InstanceProtocol m_protocol;
};
