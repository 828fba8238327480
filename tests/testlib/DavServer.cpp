#include "testlib/DavServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

}  // namespace

DavServer::DavServer(Kind kind) : m_kind(kind)
{
    // Into a file, not a pipe: a test that runs no event loop for a while
    // (waiting on a child it kills) never reads a pipe, and a server that
    // logs every request, or every connection a killed client left, blocks
    // on its full pipe and stops answering.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
}

DavServer::~DavServer() { stop(); }

QUrl DavServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

bool DavServer::start()
{
    // Another program may take the port between our probe and the server's
    // bind: try a few ports before giving up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce())
            return true;
        stop();
    }
    return false;
}

bool DavServer::startOnce()
{
    const QString program = QStandardPaths::findExecutable(m_kind == Radicale ? QStringLiteral("radicale") : QStringLiteral("xandikos"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("%1 is not installed (tools/setup installs it)").arg(m_kind == Radicale ? QStringLiteral("radicale") : QStringLiteral("xandikos"));
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_port = freePort();
    return launch();
}

bool DavServer::launch()
{
    const QString program = QStandardPaths::findExecutable(m_kind == Radicale ? QStringLiteral("radicale") : QStringLiteral("xandikos"));
    const QString root = m_dir.filePath(QStringLiteral("data%1").arg(m_port));
    QStringList args;
    if (m_kind == Radicale) {
        const QString config = m_dir.filePath(QStringLiteral("radicale%1.conf").arg(m_port));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return false;
        }
        file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = none\n[storage]\nfilesystem_folder = %2\n"
                                  "[logging]\nlevel = warning\n")
                       .arg(m_port).arg(root).toUtf8());
        file.close();
        args << QStringLiteral("-C") << config;
    } else {
        args << QStringLiteral("-d") << root << QStringLiteral("--defaults") << QStringLiteral("-l")
             << QStringLiteral("127.0.0.1") << QStringLiteral("-p") << QString::number(m_port);
    }
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            m_error = QStringLiteral("exited: ")
                + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString());
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        m_process.waitForFinished(100);  // bounded pause that also notices an early exit
    }
    m_error = QStringLiteral("did not listen on port %1 within 30 s").arg(m_port);
    return false;
}

void DavServer::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool DavServer::restart()
{
    kill();
    // Xandikos keeps each collection in a git repository and answers every
    // write with 500 while a lock file its killed process left stands: taken
    // away here, as whoever restarts such a server must.
    if (m_kind == Xandikos) {
        QDirIterator locks(m_dir.path(), {QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (locks.hasNext())
            QFile::remove(locks.next());
    }
    return launch();
}

void DavServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
