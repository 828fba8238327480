// One running copy per data file: who is first, the first hearing from the
// later ones (come forward, and the command line's requests), and the socket
// they meet on.
#include "core/CommandApply.h"
#include "core/CommandLine.h"
#include "platform/InstanceLock.h"
#include "platform/InstanceRequest.h"
#include "testlib/TestSupport.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>
#include <vector>

using Role = InstanceLock::Role;
using Asked = InstanceLock::Asked;
Q_DECLARE_METATYPE(InstanceLock::Role)
Q_DECLARE_METATYPE(InstanceLock::Asked)

namespace {
const uid_t Nobody = 65534;

QString dataFile(const QString &folder) { return QDir(folder).filePath(QStringLiteral("Tidemarkpost.dat")); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

sockaddr_un address(const QString &path)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, native(path).constData(), sizeof addr.sun_path - 1);
    return addr;
}

// A client socket connected to `path`, or -1.
int connectTo(const QString &path, int flags = 0)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    const sockaddr_un addr = address(path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// A socket bound at `path` by us, listening or not.
int bindAt(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un addr = address(path);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        qFatal("cannot bind %s: %s", qPrintable(path), std::strerror(errno));
    return fd;
}

// Reads what the other end sends until it closes, serving our own events
// meanwhile; false when it has not closed within ten seconds.
bool readUntilClosed(int fd, QByteArray *got)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got->append(buffer, n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
        QTest::qWait(5);
    }
    return false;
}

// Sends `head`, then `fill` over and over until `total` bytes of it went,
// stopping when the other end closes or takes nothing for ten seconds.
void sendAll(int fd, const QByteArray &head, const QByteArray &fill, qint64 total)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray pending = head;
    qint64 left = total;
    for (;;) {
        if (pending.isEmpty() && left > 0) {
            pending = fill.first(qMin(qint64(fill.size()), left));
            left -= pending.size();
        }
        if (pending.isEmpty())
            return;
        pollfd ready = {fd, POLLOUT, 0};
        if (::poll(&ready, 1, 10000) <= 0 || (ready.revents & (POLLERR | POLLHUP)))
            return;
        const ssize_t n = ::send(fd, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (n > 0)
            pending.remove(0, n);
    }
}

// The request the command line makes of `words` (after the program's name).
CommandRequest request(const QStringList &words)
{
    const CommandLine::Result parsed =
        CommandLine::Parse(QStringList{QStringLiteral("tidemarkpost")} + words, QDateTime::currentDateTime(), BuiltinTexts);
    if (parsed.exitCode != ExitCode::Done)
        qFatal("%s", qPrintable(parsed.error));
    return parsed.request;
}

// The texts of the tasks in a list's lines, sorted.
QStringList texts(const QString &listOut)
{
    QStringList all;
    for (const QString &line : listOut.split(u'\n', Qt::SkipEmptyParts))
        all << line.section(u'\t', 4);
    all.sort();
    return all;
}

// An environment variable set, or unset, while this lives.
class EnvForTest {
public:
    EnvForTest(const char *name, const QByteArray &value, bool set = true)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvForTest()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
}

class TestInstanceLock : public QObject {
    Q_OBJECT

    // Our private runtime folder, for this test and the probes it starts.
    QTemporaryDir m_runtime;

    QString probe() const { return QString::fromLocal8Bit(qgetenv("TIDE_INSTANCE_PROBE")); }

    QProcess *startProbe(const QString &data, int want, const QStringList &more = {})
    {
        auto *p = new QProcess(this);
        p->start(probe(), QStringList{data, QString::number(want)} + more);
        return p;
    }

    // A first copy that carries out commands on the tasks beside `data`,
    // listening; null when it did not start.
    QProcess *startFirstCopy(const QString &data, int clientTimeoutMs)
    {
        QProcess *first = startProbe(data, 1000, {QString::number(clientTimeoutMs)});
        if (!first->waitForReadyRead(10000) || first->readLine() != "first\n")
            return nullptr;
        return first;
    }

    // Sends the command `words` as a later copy does, and gives the reply.
    static std::optional<CommandReply> ask(const QString &data, const QStringList &words)
    {
        InstanceLock later(data);
        if (later.Acquire() != Role::Second)
            return std::nullopt;
        QByteArray answer;
        if (later.Ask(CommandWire::EncodeRequest(request(words)), 10000, &answer) != Asked::Heard)
            return std::nullopt;
        return CommandWire::DecodeReply(answer);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!probe().isEmpty(), "TIDE_INSTANCE_PROBE names the probe program");
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", native(m_runtime.path()));
    }

    // Copies started at the same moment: exactly one is first, and each
    // later one reaches it.
    void copiesStartedTogether()
    {
        QTemporaryDir folder;
        for (int round = 0; round < 10; ++round) {
            QList<QProcess *> copies;
            for (int i = 0; i < 3; ++i)
                copies << startProbe(dataFile(folder.path()), 2);
            QStringList outputs;
            for (QProcess *p : copies) {
                QVERIFY(p->waitForFinished(20000));
                QCOMPARE(p->exitCode(), 0);
                outputs << QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
                delete p;
            }
            QCOMPARE(outputs.filter(QStringLiteral("first")).size(), 1);
            QCOMPARE(outputs.filter(QStringLiteral("second asked")).size(), 2);
            QVERIFY2(outputs.filter(QStringLiteral("first")).at(0).endsWith(QStringLiteral("requests 2")), qPrintable(outputs.join(u'|')));
        }
    }

    // The kernel drops the lock of a killed copy; its socket file stays and
    // the next first copy replaces it.
    void killedFirstCopyLeavesNothingInTheWay()
    {
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        QProcess *first = startProbe(data, 1000);
        QVERIFY(first->waitForReadyRead(10000));
        QCOMPARE(first->readLine().trimmed(), QByteArray("first"));
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        delete first;
        QVERIFY(QFile::exists(QDir(folder.path()).filePath(InstanceLock::LockFileName)));

        // A socket file as a crash leaves it: bound, nobody listening.
        const QString socketPath = InstanceLock(data).socketPath();
        QVERIFY(socketPath.startsWith(m_runtime.path() + u'/'));
        ::unlink(native(socketPath).constData());
        ::close(bindAt(socketPath));

        QProcess *next = startProbe(data, 1);
        QVERIFY(next->waitForReadyRead(10000));
        QProcess *later = startProbe(data, 0);
        QVERIFY(next->waitForFinished(20000) && later->waitForFinished(20000));
        QCOMPARE(next->readAll(), QByteArray("first\nrequests 1\n"));
        QCOMPARE(later->readAllStandardOutput(), QByteArray("second asked\n"));
        delete next;
        delete later;
    }

    void copiesInDifferentFoldersRunSideBySide()
    {
        QTemporaryDir a, b;
        InstanceLock first(dataFile(a.path())), other(dataFile(b.path())), again(dataFile(a.path()));
        QCOMPARE(first.Acquire(), Role::First);
        QCOMPARE(other.Acquire(), Role::First);
        QCOMPARE(again.Acquire(), Role::Second);
        QVERIFY(first.socketPath() != other.socketPath());
        // The same file by another spelling is the same program.
        QCOMPARE(InstanceLock(a.path() + QStringLiteral("/./Tidemarkpost.dat")).socketPath(), first.socketPath());
    }

    // Program folders whose data files are links to one file are one
    // program: the copy that comes second meets the first. The lock file
    // sits beside the file the links end at.
    void linkedDataFiles_data()
    {
        QTest::addColumn<QStringList>("links");   // "link>target", target as the link holds it
        QTest::addColumn<QString>("first");       // the data files, from the test's folder
        QTest::addColumn<QString>("second");
        QTest::addColumn<Role>("role");           // of the second
        QTest::addColumn<QString>("lockFile");    // the first's

        const QString data = QStringLiteral("Tidemarkpost.dat");
        QTest::newRow("link to the other's file") << QStringList{"b/Tidemarkpost.dat>../a/Tidemarkpost.dat"}
                                                  << "a/" + data << "b/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("the other way round") << QStringList{"b/Tidemarkpost.dat>../a/Tidemarkpost.dat"}
                                             << "b/" + data << "a/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("both link to a third") << QStringList{"a/Tidemarkpost.dat>../synced/todo.dat", "b/Tidemarkpost.dat>../synced/todo.dat"}
                                              << "a/" + data << "b/" + data << Role::Second << "synced/todo.lock";
        QTest::newRow("chain of links") << QStringList{"a/Tidemarkpost.dat>../c/Tidemarkpost.dat", "c/Tidemarkpost.dat>../synced/todo.dat",
                                                       "b/Tidemarkpost.dat>../synced/todo.dat"}
                                        << "a/" + data << "b/" + data << Role::Second << "synced/todo.lock";
        QTest::newRow("absolute link") << QStringList{"b/Tidemarkpost.dat>@/a/Tidemarkpost.dat"}
                                       << "a/" + data << "b/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("link to a file not made yet") << QStringList{"a/Tidemarkpost.dat>../synced/new.dat", "b/Tidemarkpost.dat>../synced/new.dat"}
                                                     << "a/" + data << "b/" + data << Role::Second << "synced/new.lock";
        QTest::newRow("link through a linked folder") << QStringList{"d>synced", "b/Tidemarkpost.dat>../d/todo.dat"}
                                                      << "synced/todo.dat" << "b/" + data << Role::Second << "synced/todo.lock";
        QTest::newRow("linked program folder") << QStringList{"d>a"} << "a/" + data << "d/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("links to two files in one folder") << QStringList{"a/Tidemarkpost.dat>../synced/todo.dat", "b/Tidemarkpost.dat>../synced/other.dat"}
                                                          << "a/" + data << "b/" + data << Role::First << "synced/todo.lock";
        QTest::newRow("a file of its own") << QStringList{} << "a/" + data << "b/" + data << Role::First << "a/Tidemarkpost.lock";
        QTest::newRow("a loop of links") << QStringList{"a/Tidemarkpost.dat>loop.dat", "a/loop.dat>Tidemarkpost.dat"}
                                         << "a/" + data << "b/" + data << Role::First << "a/Tidemarkpost.lock";
    }
    void linkedDataFiles()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(Role, role);
        QFETCH(QString, lockFile);
        QTemporaryDir root;
        const QDir dir(root.path());
        for (const char *folder : {"a", "b", "c", "synced"})
            QVERIFY(dir.mkdir(QString::fromLatin1(folder)));
        TestSupport::writeFile(dir.filePath(QStringLiteral("a/Tidemarkpost.dat")), "tasks");
        TestSupport::writeFile(dir.filePath(QStringLiteral("synced/todo.dat")), "tasks");
        TestSupport::writeFile(dir.filePath(QStringLiteral("synced/other.dat")), "tasks");
        for (const QString &link : links) {
            const QStringList parts = link.split(u'>');
            QString target = parts[1];
            target.replace(u'@', root.path() + u'/');
            const QString at = dir.filePath(parts[0]);
            QFile::remove(at);
            QVERIFY2(::symlink(native(target).constData(), native(at).constData()) == 0, qPrintable(link));
        }

        InstanceLock one(dir.filePath(first)), two(dir.filePath(second));
        QCOMPARE(one.Acquire(), Role::First);
        QCOMPARE(QFileInfo(one.lockFilePath()).canonicalFilePath(), QFileInfo(dir.filePath(lockFile)).canonicalFilePath());
        QVERIFY(QFile::exists(dir.filePath(lockFile)));
        QCOMPARE(two.Acquire(), role);
        QCOMPARE(one.socketPath() == two.socketPath(), role == Role::Second);
    }

    void readOnlyFolderRunsUnguarded()
    {
        QTemporaryDir folder;
        TestSupport::openUp(folder.path());
        ::chmod(native(folder.path()).constData(), 0555);
        Role role = Role::First;
        QString failure;
        TestSupport::asUnprivileged([&] {
            InstanceLock lock(dataFile(folder.path()));
            role = lock.Acquire();
            failure = lock.failure();
        });
        ::chmod(native(folder.path()).constData(), 0700);
        QCOMPARE(role, Role::Unguarded);
        QVERIFY(!failure.isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // What the first copy does with each client: answers and closes after a
    // request, drops one that sends something else, too much, or nothing.
    void clients_data()
    {
        QTest::addColumn<QByteArray>("send");
        QTest::addColumn<bool>("hangUp");        // closes at once, as copies before the answer did
        QTest::addColumn<QByteArray>("answer");  // what it reads before the first copy closes
        QTest::addColumn<int>("requests");

        const QByteArray request = InstanceRequestReader::comeForward();
        QTest::newRow("request") << request << false << InstanceRequestReader::done() << 1;
        QTest::newRow("request, then gone") << request << true << QByteArray() << 1;
        QTest::newRow("two requests in one go") << request + request << false << InstanceRequestReader::done() << 1;
        QTest::newRow("silent") << QByteArray() << false << QByteArray() << 0;
        QTest::newRow("half a request") << request.first(4) << false << QByteArray() << 0;
        QTest::newRow("unknown") << QByteArray("hello\n") << false << QByteArray() << 0;
        QTest::newRow("too much") << QByteArray(InstanceRequestReader::MaxBytes + 1, 'x') << false << QByteArray() << 0;
    }
    void clients()
    {
        QFETCH(QByteArray, send);
        QFETCH(bool, hangUp);
        QFETCH(QByteArray, answer);
        QFETCH(int, requests);
        QTemporaryDir folder;
        InstanceLock first(dataFile(folder.path()));
        first.setClientTimeoutForTests(200);
        QCOMPARE(first.Acquire(), Role::First);
        QVERIFY2(first.Listen(), qPrintable(first.failure()));
        QSignalSpy heard(&first, &InstanceLock::comeForwardRequested);

        const int fd = connectTo(first.socketPath());
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, send.constData(), size_t(send.size()), MSG_NOSIGNAL), ssize_t(send.size()));
        QByteArray got;
        if (hangUp)
            ::close(fd);
        else {
            QVERIFY2(readUntilClosed(fd, &got), "the first copy keeps the client");
            ::close(fd);
            QCOMPARE(got, answer);
        }
        QTRY_COMPARE(heard.size(), requests);

        // It still hears the next copy.
        InstanceLock later(dataFile(folder.path()));
        QCOMPARE(later.Acquire(), Role::Second);
        bool asked = false;
        QThread *asker = QThread::create([&] { asked = later.AskFirstToComeForward(10000) == InstanceLock::Asked::Heard; });
        asker->start();
        QTRY_VERIFY_WITH_TIMEOUT(asker->isFinished(), 20000);
        delete asker;
        QVERIFY(asked);
        QTRY_COMPARE(heard.size(), requests + 1);
        QTest::qWait(50);   // a surplus request would show
        QCOMPARE(heard.size(), requests + 1);
    }

    // Thousands of connections held open, far more than the first copy may
    // have files open: it turns the surplus away, drops the silent ones,
    // keeps hearing later copies and ends cleanly.
    void floodOfConnections()
    {
        constexpr int Connections = 2000;
        rlimit own = {};
        ::getrlimit(RLIMIT_NOFILE, &own);
        if (own.rlim_cur < Connections + 100) {
            own.rlim_cur = Connections + 100;
            own.rlim_max = qMax(own.rlim_max, own.rlim_cur);
            if (::setrlimit(RLIMIT_NOFILE, &own) != 0)
                QSKIP("cannot raise this test's limit of open files");
        }
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        QProcess first;
        first.setChildProcessModifier([] {
            const rlimit few = {64, 64};
            ::setrlimit(RLIMIT_NOFILE, &few);
        });
        first.start(probe(), {data, QStringLiteral("1"), QStringLiteral("300")});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readLine(), QByteArray("first\n"));

        const QString path = InstanceLock(data).socketPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).exists(), 10000);
        std::vector<int> held;
        QString refused;
        QDeadlineTimer deadline(30000);
        while (int(held.size()) < Connections && refused.isEmpty() && !deadline.hasExpired()) {
            const int fd = connectTo(path, SOCK_NONBLOCK);
            if (fd >= 0)
                held.push_back(fd);
            else if (errno != EAGAIN)   // EAGAIN: its backlog is full, try again
                refused = QString::fromLocal8Bit(std::strerror(errno));
        }
        const bool running = first.state() == QProcess::Running;
        const int connected = int(held.size());

        QProcess later;
        later.start(probe(), {data, QStringLiteral("0")});
        QVERIFY(later.waitForFinished(30000));
        QVERIFY(first.waitForFinished(30000));
        for (int fd : held)
            ::close(fd);
        QVERIFY(running);
        QVERIFY2(connected == Connections, qPrintable(QStringLiteral("%1 connections, then %2").arg(connected).arg(refused)));
        QCOMPARE(later.readAllStandardOutput(), QByteArray("second asked\n"));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(first.readAllStandardOutput(), QByteArray("requests 1\n"));
    }

    // A command goes to the running copy and its reply comes back; come
    // forward is heard as ever; quit writes the files and ends the copy.
    void commandsReachTheFirstCopy()
    {
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        QProcess *first = startFirstCopy(data, InstanceLock::ClientTimeoutMs);
        QVERIFY(first);

        std::optional<CommandReply> reply = ask(data, {QStringLiteral("add"), QStringLiteral("call"), QStringLiteral("the bank"),
                                                      QStringLiteral("--due"), QStringLiteral("2026-12-20")});
        QVERIFY(reply);
        QCOMPARE(*reply, (CommandReply{ExitCode::Done, QStringLiteral("1\t[ ]\t2026-12-20\t-\tcall the bank\n"), {}, {}}));
        reply = ask(data, {QStringLiteral("done"), QStringLiteral("2")});
        QVERIFY(reply);
        QCOMPARE(reply->exitCode, ExitCode::NotFound);
        QVERIFY(!reply->err.isEmpty());

        InstanceLock later(data);
        QCOMPARE(later.Acquire(), Role::Second);
        QCOMPARE(later.AskFirstToComeForward(10000), Asked::Heard);

        reply = ask(data, {QStringLiteral("quit")});
        QVERIFY(reply);
        QCOMPARE(*reply, (CommandReply{ExitCode::Done, {}, {}, CommandReply::Then::Quit}));
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(first->readAll(), QByteArray("requests 1\n"));
        delete first;
        const CommandReply onFile = CommandApply::ApplyToFiles(folder.path() + u'/', request({QStringLiteral("list")}),
                                                               QDateTime::currentDateTime());
        QCOMPARE(onFile.out, QStringLiteral("1\t[ ]\t2026-12-20\t-\tcall the bank\n"));
    }

    // A command whose work takes long (a sync run) is answered when the
    // work ends, long past the time a silent client is given; the copy
    // answers other commands meanwhile, and a client that leaves while it
    // waits takes its answer with it, harming nothing.
    void answerThatComesLater()
    {
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        const int clientTimeoutMs = 300;
        QProcess *first = startFirstCopy(data, clientTimeoutMs);
        QVERIFY(first);
        const auto nextLine = [first] {
            QDeadlineTimer deadline(10000);
            while (!first->canReadLine() && first->waitForReadyRead(int(deadline.remainingTime()))) {
            }
            return first->readLine();
        };

        InstanceLock probe(data);
        QCOMPARE(probe.Acquire(), Role::Second);
        {
            // The copy says "first" before it listens.
            QLocalSocket leaving;
            QDeadlineTimer deadline(10000);
            do
                leaving.connectToServer(probe.socketPath());
            while (!leaving.waitForConnected(200) && !deadline.hasExpired() && (QThread::msleep(20), true));
            QCOMPARE(leaving.state(), QLocalSocket::ConnectedState);
            leaving.write(CommandWire::EncodeRequest(request({QStringLiteral("sync"), QStringLiteral("now")})));
            QVERIFY(leaving.waitForBytesWritten(5000));
            QCOMPARE(nextLine(), QByteArray("pending 1\n"));
            leaving.abort();
        }

        std::optional<CommandReply> synced;
        QThread *asker = QThread::create([&] { synced = ask(data, {QStringLiteral("sync"), QStringLiteral("now")}); });
        asker->start();
        QCOMPARE(nextLine(), QByteArray("pending 2\n"));
        QElapsedTimer waiting;
        waiting.start();

        // Meanwhile the copy takes other commands.
        const std::optional<CommandReply> added = ask(data, {QStringLiteral("add"), QStringLiteral("meanwhile")});
        QVERIFY(added);
        QCOMPARE(added->out, QStringLiteral("1\t[ ]\t-\t-\tmeanwhile\n"));
        QVERIFY(!asker->isFinished());

        // Past the silent client's time, the waiting one is still there.
        QTest::qWait(int(qMax<qint64>(0, 3 * clientTimeoutMs - waiting.elapsed())));
        QVERIFY(!asker->isFinished());
        const std::optional<CommandReply> shown = ask(data, {QStringLiteral("show")});
        QVERIFY(shown);
        QVERIFY(asker->wait(10000));
        delete asker;
        QVERIFY(synced);
        QCOMPARE(*synced, (CommandReply{ExitCode::Done, QStringLiteral("synced\n"), {}, {}}));

        QVERIFY(ask(data, {QStringLiteral("quit")}));
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(first->readAll(), QByteArray("requests 0\n"));
        delete first;
    }

    // Local clients that misbehave are dropped (or, for a version we do not
    // know, told so); meanwhile and afterwards the first copy answers the
    // next command, and no task is lost or added.
    void hostileClients_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("fill");        // sent after the head, over and over
        QTest::addColumn<qint64>("fillBytes");       // how much of it
        QTest::addColumn<int>("connections");        // each sends head and fill; all but the last close at once
        QTest::addColumn<int>("answerExit");         // the exit code of the answer; -1 for none

        const QByteArray half = CommandWire::EncodeRequest(request({QStringLiteral("add"), QStringLiteral("lost")}));
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919 + 1) % 251 + 1);
        constexpr qint64 Mb100 = 100ll * 1024 * 1024;
        QTest::newRow("garbage") << junk << QByteArray() << qint64(0) << 1 << -1;
        QTest::newRow("a command header, then no JSON") << QByteArray("tidemarkpost-request 1 5\nhello") << QByteArray() << qint64(0) << 1 << -1;
        QTest::newRow("a header that never ends") << QByteArray("tidemarkpost-request ") + QByteArray(100, '1') << QByteArray()
                                                  << qint64(0) << 1 << -1;
        QTest::newRow("100 MB request") << QByteArray("tidemarkpost-request 1 104857600\n") << QByteArray(65536, '{') << Mb100 << 1 << -1;
        QTest::newRow("a request at the size limit, then 100 MB more")
            << QByteArray("tidemarkpost-request 1 1048576\n") << QByteArray(65536, ' ') << Mb100 << 1 << -1;
        QTest::newRow("half a request, then silence") << half.first(half.size() / 2) << QByteArray() << qint64(0) << 1 << -1;
        QTest::newRow("another version") << QByteArray("tidemarkpost-request 2 2\n{}") << QByteArray() << qint64(0) << 1
                                         << ExitCode::Usage;
        QTest::newRow("1,000 connections opened and dropped") << half.first(10) << QByteArray() << qint64(0) << 1000 << -1;
    }
    void hostileClients()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, fill);
        QFETCH(qint64, fillBytes);
        QFETCH(int, connections);
        QFETCH(int, answerExit);
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        QProcess *first = startFirstCopy(data, 1000);
        QVERIFY(first);
        std::optional<CommandReply> reply = ask(data, {QStringLiteral("add"), QStringLiteral("before")});
        QVERIFY(reply && reply->exitCode == ExitCode::Done);

        const QString path = InstanceLock(data).socketPath();
        int fd = -1;
        for (int i = 0; i < connections; ++i) {
            if (fd >= 0)
                ::close(fd);
            fd = connectTo(path);
            QVERIFY2(fd >= 0, std::strerror(errno));
            sendAll(fd, head, fill, fillBytes);
        }
        // Still held open (a silent one, for one): the next command is answered.
        reply = ask(data, {QStringLiteral("add"), QStringLiteral("after")});
        QVERIFY(reply);
        QCOMPARE(reply->exitCode, ExitCode::Done);
        QByteArray got;
        QVERIFY2(readUntilClosed(fd, &got), "the first copy keeps the client");
        ::close(fd);
        if (answerExit < 0) {
            QCOMPARE(got, QByteArray());
        } else {
            const std::optional<CommandReply> answer = CommandWire::DecodeReply(got);
            QVERIFY(answer);
            QCOMPARE(answer->exitCode, answerExit);
        }

        reply = ask(data, {QStringLiteral("list")});
        QVERIFY(reply);
        QCOMPARE(texts(reply->out), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
        reply = ask(data, {QStringLiteral("quit")});
        QVERIFY(reply);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->readAll(), QByteArray("requests 0\n"));
        delete first;
        const CommandReply onFile = CommandApply::ApplyToFiles(folder.path() + u'/', request({QStringLiteral("list")}),
                                                               QDateTime::currentDateTime());
        QCOMPARE(texts(onFile.out), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
    }

    // A command at work on the files holds the lock and never listens. A
    // later copy waits for it rather than ending unheard, then is the first;
    // one whose holder stays is unheard once its time is up.
    void laterCopyWaitsForACommand_data()
    {
        QTest::addColumn<bool>("command");      // the later copy is a command; else it asks to come forward
        QTest::addColumn<bool>("crashSocket");  // a socket file is left where the first copy would listen
        QTest::addColumn<bool>("letsGo");       // the holder ends while the later copy waits
        QTest::addColumn<Asked>("asked");

        QTest::newRow("start while a command runs") << false << false << true << Asked::TookOver;
        QTest::newRow("start while a command runs, a crash's socket there") << false << true << true << Asked::TookOver;
        QTest::newRow("command while a command runs") << true << false << true << Asked::TookOver;
        QTest::newRow("command while a command runs, a crash's socket there") << true << true << true << Asked::TookOver;
        QTest::newRow("holder that stays") << false << false << false << Asked::Unheard;
        QTest::newRow("command, holder that stays") << true << false << false << Asked::Unheard;
    }
    void laterCopyWaitsForACommand()
    {
        QFETCH(bool, command);
        QFETCH(bool, crashSocket);
        QFETCH(bool, letsGo);
        QFETCH(Asked, asked);
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        auto holder = std::make_unique<InstanceLock>(data);
        QCOMPARE(holder->Acquire(), Role::First);
        if (crashSocket)
            ::close(bindAt(holder->socketPath()));
        InstanceLock later(data);
        QCOMPARE(later.Acquire(), Role::Second);
        std::optional<Asked> result;
        QThread *asker = QThread::create([&] {
            QByteArray answer;
            result = command ? later.Ask(CommandWire::EncodeRequest(request({QStringLiteral("list")})), 1500, &answer)
                             : later.AskFirstToComeForward(1500);
        });
        asker->start();
        if (letsGo) {
            QTest::qWait(300);
            QVERIFY2(!asker->isFinished(), "the later copy waits while the lock is held");
            holder.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(asker->isFinished(), 20000);
        delete asker;
        QCOMPARE(result, std::optional(asked));
        if (asked == Asked::TookOver) {
            InstanceLock another(data);
            QCOMPARE(another.Acquire(), Role::Second);
        } else {
            QVERIFY(!later.failure().isEmpty());
        }
    }

    // The socket's folder: the runtime folder when it is ours alone, else a
    // folder of our own in the temporary folder, when that one is ours.
    void privateFolder_data()
    {
        QTest::addColumn<QString>("runtime");   // how $XDG_RUNTIME_DIR stands
        QTest::addColumn<QString>("own");       // how our own folder in the temporary folder stands
        QTest::addColumn<QString>("session");   // how our session folder (/run/user/<uid>) stands
        QTest::addColumn<QString>("chosen");    // runtime, session, own or none

        QTest::newRow("runtime folder") << "private" << "absent" << "private" << "runtime";
        QTest::newRow("no runtime folder") << "unset" << "absent" << "absent" << "own";
        QTest::newRow("runtime folder missing") << "missing" << "absent" << "private" << "own";
        QTest::newRow("runtime folder relative") << "relative" << "absent" << "absent" << "own";
        QTest::newRow("runtime folder open to others") << "open" << "absent" << "absent" << "own";
        QTest::newRow("runtime folder of another user") << "foreign" << "absent" << "absent" << "own";
        QTest::newRow("runtime folder a link") << "link" << "absent" << "absent" << "own";
        QTest::newRow("own folder there") << "unset" << "private" << "absent" << "own";
        QTest::newRow("own folder open to others") << "unset" << "open" << "absent" << "own";
        QTest::newRow("own folder of another user") << "unset" << "foreign" << "absent" << "none";
        QTest::newRow("own folder a link") << "unset" << "link" << "absent" << "none";
        QTest::newRow("own folder a file") << "unset" << "file" << "absent" << "none";
        // A command from cron (no runtime folder named) meets the copy
        // running on the desktop, whose session names that folder.
        QTest::newRow("session folder, no runtime folder named") << "unset" << "absent" << "private" << "session";
        QTest::newRow("session folder open to others") << "unset" << "absent" << "open" << "own";
        QTest::newRow("session folder of another user") << "unset" << "absent" << "foreign" << "own";
        QTest::newRow("session folder a link") << "unset" << "absent" << "link" << "own";
    }
    void privateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, own);
        QFETCH(QString, session);
        QFETCH(QString, chosen);
        if ((runtime == QLatin1String("foreign") || own == QLatin1String("foreign") || session == QLatin1String("foreign"))
            && ::geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        QTemporaryDir root;
        const QDir dir(root.path());
        // A folder in the given state at `path`.
        auto make = [&](const QString &path, const QString &state) {
            const QByteArray p = native(path);
            const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
            if (state == QLatin1String("file"))
                TestSupport::writeFile(path, "x");
            else if (state == QLatin1String("link")) {
                QVERIFY(dir.mkpath(elsewhere));
                ::chmod(native(elsewhere).constData(), 0700);
                QVERIFY(::symlink(native(elsewhere).constData(), p.constData()) == 0);
            } else if (state != QLatin1String("absent") && state != QLatin1String("missing")) {
                QVERIFY(::mkdir(p.constData(), 0700) == 0);
                if (state == QLatin1String("open"))
                    ::chmod(p.constData(), 0777);
                if (state == QLatin1String("foreign"))
                    QVERIFY(::chown(p.constData(), Nobody, Nobody) == 0);
            }
        };
        const QString runtimePath = dir.filePath(QStringLiteral("run"));
        make(runtimePath, runtime);
        QVERIFY(dir.mkdir(QStringLiteral("tmp")));
        const QString ownPath = dir.filePath(QStringLiteral("tmp/tidemarkpost-%1").arg(::geteuid()));
        make(ownPath, own);
        QVERIFY(dir.mkdir(QStringLiteral("sessions")));
        const QString sessionPath = dir.filePath(QStringLiteral("sessions/%1").arg(::geteuid()));
        make(sessionPath, session);

        EnvForTest tmp("TMPDIR", native(dir.filePath(QStringLiteral("tmp"))));
        EnvForTest xdg("XDG_RUNTIME_DIR", runtime == QLatin1String("relative") ? QByteArray("run") : native(runtimePath),
                       runtime != QLatin1String("unset"));
        QString why;
        const QString folder = InstanceLock::PrivateFolder(&why, dir.filePath(QStringLiteral("sessions")));
        if (chosen == QLatin1String("none")) {
            QCOMPARE(folder, QString());
            QVERIFY(!why.isEmpty());
            // The lock looks in the real session folder, which a desktop has.
            if (QFileInfo::exists(QStringLiteral("%1/%2").arg(InstanceLock::SessionFolders).arg(::geteuid())))
                return;
            InstanceLock lock(dataFile(root.path()));
            QCOMPARE(lock.socketPath(), QString());
            QCOMPARE(lock.Acquire(), Role::First);
            QVERIFY(!lock.Listen());
            QCOMPARE(lock.failure(), why);
            return;
        }
        QCOMPARE(folder, chosen == QLatin1String("runtime") ? runtimePath
                         : chosen == QLatin1String("session") ? sessionPath
                                                              : ownPath);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        struct stat st;
        QCOMPARE(::lstat(native(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    // A first copy never listens on, and a later one never talks to, a
    // socket that another user put in its place.
    void socketOfAnotherUser_data()
    {
        QTest::addColumn<QString>("squatter");
        QTest::newRow("socket file of another user") << "file";
        QTest::newRow("listener of another user") << "listener";
        QTest::newRow("no socket") << "plain";
    }
    void socketOfAnotherUser()
    {
        QFETCH(QString, squatter);
        if (squatter != QLatin1String("plain") && ::geteuid() != 0)
            QSKIP("a socket of another user needs root to make");
        QTemporaryDir folder;
        const QString data = dataFile(folder.path());
        const QString path = InstanceLock(data).socketPath();
        int listener = -1;
        if (squatter == QLatin1String("plain")) {
            TestSupport::writeFile(path, "x");
        } else {
            listener = bindAt(path);
            if (squatter == QLatin1String("file"))
                QVERIFY(::chown(native(path).constData(), Nobody, Nobody) == 0);
            // The kernel tells a client who listens by who called listen().
            TestSupport::asUnprivileged([&] { QCOMPARE(::listen(listener, 8), 0); });
        }
        struct stat before;
        QCOMPARE(::lstat(native(path).constData(), &before), 0);

        InstanceLock first(data), later(data);
        QCOMPARE(first.Acquire(), Role::First);
        if (squatter != QLatin1String("listener")) {
            QVERIFY(!first.Listen());
            QVERIFY(!first.failure().isEmpty());
        }
        QCOMPARE(later.Acquire(), Role::Second);
        QCOMPARE(later.AskFirstToComeForward(2000), InstanceLock::Asked::Unheard);
        QVERIFY(!later.failure().isEmpty());

        struct stat after;
        QCOMPARE(::lstat(native(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        if (listener >= 0) {
            // Whoever connected said nothing.
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client >= 0) {
                QByteArray got;
                QVERIFY(readUntilClosed(client, &got));
                QCOMPARE(got, QByteArray());
                ::close(client);
            }
            ::close(listener);
        }
        ::unlink(native(path).constData());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
