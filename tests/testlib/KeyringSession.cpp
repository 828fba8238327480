/*
 * Starts a private D-Bus session bus in a temporary folder and, unless the kind is WithoutKeyring,
 * a gnome-keyring daemon serving the Secret Service on it, then points this process's session bus
 * address at that bus. stop, also run by the destructor, ends both processes and puts the old
 * address back. freezeKeyring and thawKeyring pause and resume the running daemon after start.
 * awaitSecret waits for one asynchronous secret-store answer, and filesHolding finds files whose
 * bytes contain a secret.
 */
#include "testlib/KeyringSession.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <csignal>

namespace {
// A session bus with no service folders: nothing is started on demand, so
// "no keyring" stays no keyring even where gnome-keyring is installed.
const char BusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
const QByteArray TestPassword = "keyring-fixture-password";
// One deadline of this length, set before the bus starts, covers both reading the address and
// waiting for the Secret Service.
constexpr int StartTimeoutMs = 15000;
}

KeyringSession::KeyringSession(Kind kind) : m_kind(kind)
{
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
}

KeyringSession::~KeyringSession()
{
    stop();
}

bool KeyringSession::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    for (const char *tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed (tools/setup installs it)").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    const QString runDir = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runDir);
    // The bus socket and the keyring's runtime folder share this owner-only folder.
    QFile::setPermissions(runDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1").arg(config);
            return false;
        }
        file.write(QString::fromLatin1(BusConfig).arg(runDir).toUtf8());
    }

    // --print-address=1 writes the address, ended by a newline, to standard output; reading stops
    // at that newline or at the deadline.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QByteArray address;
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!address.contains('\n') && !deadline.hasExpired()) {
        // The wait is at least 1 ms, since -1 would make waitForReadyRead wait with no limit.
        if (!m_bus.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        address += m_bus.readAllStandardOutput();
    }
    address = address.trimmed();
    // The address is empty when the bus printed nothing in time or exited; its standard error,
    // which is not merged here, goes into the reason.
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: %1").arg(QString::fromLocal8Bit(m_bus.readAllStandardError()));
        return false;
    }
    // Whether the variable existed is kept apart from its value, so stop can unset it rather than
    // leave it empty.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The keyring library picks its backend by the desktop; name none, so it
    // takes the Secret Service.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");

    // WithoutKeyring ends here, with a bus on which nothing owns the Secret Service name.
    if (m_kind == WithoutKeyring)
        return true;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The daemon gets home, data, config and runtime folders inside the temporary folder, so its
    // keyring files land there and not under the user's home.
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runDir);
    m_keyring.setProcessEnvironment(env);
    // --unlock reads the login keyring's password from standard input and
    // makes that keyring when there is none yet.
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    // QProcess writes from the event loop: hand the password over before
    // the polling below, which runs none.
    m_keyring.write(TestPassword);
    m_keyring.waitForBytesWritten(StartTimeoutMs);
    m_keyring.closeWriteChannel();

    // A separately named connection to the private bus, so probing does not go through the
    // application's default session connection.
    QDBusConnection probe = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("keyring-fixture-probe"));
    bool up = false;
    // Polls until the secrets name is registered, the daemon exits or the shared deadline runs
    // out; waitForFinished(20) pauses briefly and also notices an exit.
    while (!deadline.hasExpired() && m_keyring.state() == QProcess::Running) {
        if (probe.isConnected() && probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
            up = true;
            break;
        }
        m_keyring.waitForFinished(20);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("keyring-fixture-probe"));
    if (!up)
        m_error = QStringLiteral("the Secret Service did not come up on the private bus: %1")
                      .arg(QString::fromLocal8Bit(m_keyring.readAll()));
    return up;
}

void KeyringSession::freezeKeyring()
{
    // SIGSTOP halts the daemon without ending it, so Secret Service calls go unanswered until
    // thawKeyring.
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGSTOP);
}

void KeyringSession::thawKeyring()
{
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
}

void KeyringSession::stop()
{
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGCONT);   // a frozen one would not hear the terminate
    // The keyring goes first, then the bus it is on; each gets terminate and 5 s, then kill and 5
    // s more, and one that is not running is skipped.
    for (QProcess *p : {&m_keyring, &m_bus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    if (m_hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The answer lives in shared storage that the callback holds, so one arriving after the deadline
// still writes somewhere valid; each pass sleeps up to 50 ms for events, and nullopt means no
// answer came in time.
std::optional<SecretStore::Result> awaitSecret(
    const std::function<void(std::function<void(const SecretStore::Result &)>)> &call, int timeoutMs)
{
    auto answer = std::make_shared<std::optional<SecretStore::Result>>();
    call([answer](const SecretStore::Result &r) { *answer = r; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!answer->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return *answer;
}

QStringList filesHolding(const QString &folder, const QString &secret)
{
    const QByteArray utf8 = secret.toUtf8();
    // The secret is also looked for as raw UTF-16 code units in host byte order: on a
    // little-endian machine "ab" becomes the bytes 61 00 62 00, beside UTF-8's 61 62.
    const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (bytes.contains(utf8) || bytes.contains(utf16))
            found << path;
    }
    return found;
}
