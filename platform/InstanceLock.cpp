#include "platform/InstanceLock.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QByteArray ComeForward = "come forward\n";
// Links followed before a chain counts as a loop, as the kernel does.
constexpr int MaxLinks = 40;

// The lock file beside a data file: "Tidemarkpost.dat" has "Tidemarkpost.lock".
QString lockFileFor(const QString &realDataFile)
{
    const QFileInfo info(realDataFile);
    QString name = info.fileName();
    if (name.endsWith(QLatin1String(".dat")))
        name.chop(4);
    return info.absoluteDir().filePath(name + QLatin1String(".lock"));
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

QString InstanceLock::ServerName(const QString &dataFile)
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(RealLocation(dataFile)), QCryptographicHash::Sha256);
    return QStringLiteral("tidemarkpost-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(32)));
}

InstanceLock::Role InstanceLock::Acquire()
{
    const QByteArray path = QFile::encodeName(lockFilePath());
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (m_fd < 0)   // a lock file already there can be locked read-only
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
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
    m_failure = QString::fromLocal8Bit(std::strerror(errno));
    return Role::Unguarded;
}

bool InstanceLock::Listen()
{
    const QString name = ServerName(m_realDataFile);
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(ComeForward))
                    emit comeForwardRequested();
            });
        }
    });
    return true;
}

bool InstanceLock::AskFirstToComeForward(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    const QString name = ServerName(m_realDataFile);
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(200)) {
            socket.write(ComeForward);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(500);
            return sent;
        }
        QThread::msleep(50);
    } while (waited.elapsed() < timeoutMs);
    return false;
}
