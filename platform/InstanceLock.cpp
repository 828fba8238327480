#include "platform/InstanceLock.h"
#include "platform/InstanceRequest.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The kernel's limit on a socket's path, its closing zero included.
constexpr qsizetype MaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// Links followed before a chain counts as a loop, as the kernel does.
constexpr int MaxLinks = 40;

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The lock file beside a data file: "Tidemarkpost.dat" has "Tidemarkpost.lock".
QString lockFileFor(const QString &realDataFile)
{
    const QFileInfo info(realDataFile);
    QString name = info.fileName();
    if (name.endsWith(QLatin1String(".dat")))
        name.chop(4);
    return info.absoluteDir().filePath(name + QLatin1String(".lock"));
}

// A folder only we can enter: a real folder (no link), ours, closed to
// group and others; `repair` closes one of ours that is open to them.
QString checkPrivate(const QString &folder, bool repair)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    struct stat st;
    QString why;
    if (::fstat(fd, &st) != 0)
        why = lastError();
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("the folder belongs to another user");
    else if ((st.st_mode & 077) != 0 && (!repair || ::fchmod(fd, 0700) != 0))
        why = QStringLiteral("the folder is open to other users");
    ::close(fd);
    return why;
}

// Whoever listens on the other end runs as our user.
bool peerIsUs(qintptr fd)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Whether the socket file at `path` may be used: none there, or a socket of
// ours. Otherwise `why` says what is in the way.
bool socketFileIsOurs(const QByteArray &path, QString *why)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return true;
    if (st.st_uid != ::geteuid())
        *why = QStringLiteral("the file belongs to another user");
    else if (!S_ISSOCK(st.st_mode))
        *why = QStringLiteral("the file is no socket");
    else
        return true;
    return false;
}
}

InstanceLock::InstanceLock(const QString &dataFile, QObject *parent)
    : QObject(parent), m_realDataFile(RealLocation(dataFile))
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::RealLocation(const QString &dataFile)
{
    QString path = QFileInfo(dataFile).absoluteFilePath();
    for (int hop = 0; hop < MaxLinks; ++hop) {
        const QFileInfo link(path);
        if (!link.isSymLink())
            break;
        path = link.symLinkTarget();
    }
    const QFileInfo end(path);
    const QString folder = QFileInfo(end.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? end.absoluteFilePath() : QDir(folder).filePath(end.fileName());
}

QString InstanceLock::lockFilePath() const { return lockFileFor(m_realDataFile); }

QString InstanceLock::PrivateFolder(QString *why, const QString &sessions)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && checkPrivate(runtime, false).isEmpty())
        return QDir::cleanPath(runtime);
    // Without the variable (a cron job, a bare console), the folder the
    // login manager makes for the user's sessions, which a desktop session
    // names in it: a command from there meets the copy running on the desktop.
    if (runtime.isEmpty()) {
        const QString session = QStringLiteral("%1/%2").arg(sessions).arg(::geteuid());
        if (checkPrivate(session, false).isEmpty())
            return session;
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("tidemarkpost-%1").arg(::geteuid()));
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        *why = lastError();
        return {};
    }
    *why = checkPrivate(own, true);
    if (!why->isEmpty()) {
        *why = QStringLiteral("%1: %2").arg(own, *why);
        return {};
    }
    return own;
}

QString InstanceLock::socketPath()
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(m_realDataFile), QCryptographicHash::Sha256);
    const QString name = QStringLiteral("tidemarkpost-%1").arg(QString::fromLatin1(hash.toHex().left(32)));
    QString why;
    const QString folder = PrivateFolder(&why);
    if (folder.isEmpty()) {
        m_failure = why;
        return {};
    }
    const QString path = QDir(folder).filePath(name);
    if (QFile::encodeName(path).size() > MaxSocketPath) {
        m_failure = QStringLiteral("the path is too long for a socket");
        return {};
    }
    return path;
}

InstanceLock::Role InstanceLock::Acquire()
{
    const QByteArray path = QFile::encodeName(lockFilePath());
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (m_fd < 0)   // a lock file already there can be locked read-only
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_failure = lastError();
        return Role::Unguarded;
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Role::First;
    if (errno == EWOULDBLOCK)
        return Role::Second;
    m_failure = lastError();
    return Role::Unguarded;
}

void InstanceLock::setProtocol(InstanceProtocol protocol) { m_protocol = std::move(protocol); }

bool InstanceLock::Listen()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (!socketFileIsOurs(native, &m_failure))
        return false;
    ::unlink(native.constData());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_failure = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (m_clients >= MaxClients) {
                socket->abort();
                delete socket;
                continue;
            }
            ++m_clients;
            connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
            socket->setReadBufferSize(InstanceRequestReader::MaxBytes);
            auto drop = [socket] {
                socket->abort();
                socket->deleteLater();
            };
            auto *timeout = new QTimer(socket);
            timeout->setSingleShot(true);
            connect(timeout, &QTimer::timeout, socket, drop);
            timeout->start(m_clientTimeoutMs);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // How the client talks is known from its first bytes.
            struct Client {
                bool known = false;
                InstanceRequestReader line;
                std::unique_ptr<InstanceConversation> conversation;
            };
            auto client = std::make_shared<Client>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, client, drop, timeout] {
                // A flood of clients can have one dropped (closed) with its
                // last bytes' signal still on the way.
                if (!socket->isOpen())
                    return;
                const QByteArray bytes = socket->readAll();
                if (bytes.isEmpty())
                    return;
                if (!client->known) {
                    client->known = true;
                    if (m_protocol.claims && m_protocol.start && m_protocol.claims(bytes)) {
                        client->conversation = m_protocol.start();
                        // An answer, also one that comes later, finds the
                        // client, if it is still there, through guarded
                        // pointers alone. The client has the time again to
                        // take it, and keeps it while it takes a long one.
                        client->conversation->setSender([socket = QPointer<QLocalSocket>(socket),
                                                         timeout = QPointer<QTimer>(timeout),
                                                         ms = m_clientTimeoutMs](const QByteArray &answer) {
                            if (!socket || !timeout || !socket->isOpen())
                                return;
                            timeout->start(ms);
                            QObject::connect(socket, &QLocalSocket::bytesWritten, timeout, [t = timeout.data()] { t->start(); });
                            socket->write(answer);
                            socket->flush();
                            socket->disconnectFromServer();   // once the answer is out
                        });
                    }
                }
                if (client->conversation) {
                    // The conversation may run the program's own work; the
                    // client may be gone by the time it returns.
                    const QPointer<QLocalSocket> alive(socket);
                    const InstanceConversation::Outcome outcome = client->conversation->add(bytes);
                    if (!alive)
                        return;
                    switch (outcome) {
                    case InstanceConversation::Outcome::Incomplete:
                        return;
                    case InstanceConversation::Outcome::Drop:
                        drop();
                        return;
                    case InstanceConversation::Outcome::Later:
                        // The work may take long (a sync run); a client that
                        // leaves meanwhile is let go, and its answer with it.
                        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                        timeout->stop();
                        return;
                    case InstanceConversation::Outcome::Answer:
                        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                        client->conversation->sender()(client->conversation->answer());
                        return;
                    }
                    return;
                }
                switch (client->line.add(bytes)) {
                case InstanceRequestReader::Outcome::Incomplete:
                    return;
                case InstanceRequestReader::Outcome::ComeForward:
                    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                    socket->write(InstanceRequestReader::done());
                    socket->disconnectFromServer();   // once the answer is out
                    emit comeForwardRequested();
                    return;
                case InstanceRequestReader::Outcome::Unknown:
                case InstanceRequestReader::Outcome::TooLong:
                    drop();
                    return;
                }
            });
        }
    });
    return true;
}

bool InstanceLock::tryLock()
{
    if (m_fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

InstanceLock::Asked InstanceLock::reachFirst(int timeoutMs, const std::function<Talk(QLocalSocket &)> &talk)
{
    QElapsedTimer waited;
    waited.start();
    const QString path = socketPath();
    const QByteArray native = QFile::encodeName(path);
    do {
        bool listening = false;
        if (!path.isEmpty()) {
            if (!socketFileIsOurs(native, &m_failure))
                return Asked::Unheard;
            QLocalSocket socket;
            socket.connectToServer(path);
            if (socket.waitForConnected(200)) {
                listening = true;
                if (!peerIsUs(socket.socketDescriptor())) {
                    m_failure = QStringLiteral("another user listens on the socket");
                    return Asked::Unheard;
                }
                switch (talk(socket)) {
                case Talk::Heard:
                    return Asked::Heard;
                case Talk::Failed:
                    return Asked::Unheard;
                case Talk::Again:
                    break;
                }
            }
        }
        // Nobody listens: the lock's holder is a command at work on the
        // files (it ends soon), or a copy that crashed a moment ago.
        if (!listening && tryLock())
            return Asked::TookOver;
        QThread::msleep(listening ? 50 : 10);
    } while (waited.elapsed() < timeoutMs);
    if (!path.isEmpty())
        m_failure = QStringLiteral("nobody answered on %1 within %2 ms").arg(path).arg(timeoutMs);
    return Asked::Unheard;
}

InstanceLock::Asked InstanceLock::AskFirstToComeForward(int timeoutMs)
{
    return reachFirst(timeoutMs, [](QLocalSocket &socket) {
        socket.write(InstanceRequestReader::comeForward());
        socket.waitForBytesWritten(1000);
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(1000))
            answer += socket.readAll();
        answer += socket.readAll();
        if (answer.startsWith(InstanceRequestReader::done()))
            return Talk::Heard;
        // Still there without an answer: a copy that does not answer
        // has read the request all the same.
        if (answer.isEmpty() && socket.state() == QLocalSocket::ConnectedState)
            return Talk::Heard;
        // Closed on us: the first copy had no room for us yet.
        return Talk::Again;
    });
}

InstanceLock::Asked InstanceLock::Ask(const QByteArray &request, int timeoutMs, QByteArray *answer)
{
    return Ask(request, timeoutMs, answer, timeoutMs);
}

InstanceLock::Asked InstanceLock::Ask(const QByteArray &request, int timeoutMs, QByteArray *answer, int answerTimeoutMs)
{
    return reachFirst(timeoutMs, [this, &request, timeoutMs, answerTimeoutMs, answer](QLocalSocket &socket) {
        answer->clear();
        socket.write(request);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
        }
        if (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
            m_failure = QStringLiteral("the program on %1 took no request within %2 ms").arg(socket.fullServerName()).arg(timeoutMs);
            return Talk::Failed;
        }
        // The answer comes once the request is carried out; the running copy
        // closes when it has sent all of it.
        while (socket.state() == QLocalSocket::ConnectedState) {
            if (!socket.waitForReadyRead(answerTimeoutMs)) {
                if (socket.state() != QLocalSocket::ConnectedState)
                    break;
                m_failure = QStringLiteral("the program on %1 did not answer within %2 ms").arg(socket.fullServerName()).arg(answerTimeoutMs);
                return Talk::Failed;
            }
            *answer += socket.readAll();
        }
        *answer += socket.readAll();
        // Closed without a word: no room for us yet, or not understood;
        // either way nothing was done.
        return answer->isEmpty() ? Talk::Again : Talk::Heard;
    });
}
