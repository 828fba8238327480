// One running copy per data file: who is first, and the first hearing from
// the later ones.
#include "platform/InstanceLock.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Role = InstanceLock::Role;
Q_DECLARE_METATYPE(InstanceLock::Role)

namespace {
QString dataFile(const QString &folder) { return QDir(folder).filePath(QStringLiteral("Tidemarkpost.dat")); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }
}

class TestInstanceLock : public QObject {
    Q_OBJECT

    QString probe() const { return QString::fromLocal8Bit(qgetenv("TIDE_INSTANCE_PROBE")); }

    QProcess *startProbe(const QString &folder, int want)
    {
        auto *p = new QProcess(this);
        p->start(probe(), {folder, QString::number(want)});
        return p;
    }

private slots:
    void initTestCase() { QVERIFY2(!probe().isEmpty(), "TIDE_INSTANCE_PROBE names the probe program"); }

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
        const QByteArray socketPath = QFile::encodeName(QDir::tempPath() + u'/' + InstanceLock::ServerName(data));
        ::unlink(socketPath.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);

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
        QVERIFY(InstanceLock::ServerName(dataFile(a.path())) != InstanceLock::ServerName(dataFile(b.path())));
        // The same file by another spelling is the same program.
        QCOMPARE(InstanceLock::ServerName(a.path() + QStringLiteral("/./Tidemarkpost.dat")), InstanceLock::ServerName(dataFile(a.path())));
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
        QTest::newRow("both link to a third") << QStringList{"a/Tidemarkpost.dat>../shared/todo.dat", "b/Tidemarkpost.dat>../shared/todo.dat"}
                                              << "a/" + data << "b/" + data << Role::Second << "shared/todo.lock";
        QTest::newRow("chain of links") << QStringList{"a/Tidemarkpost.dat>../c/Tidemarkpost.dat", "c/Tidemarkpost.dat>../shared/todo.dat",
                                                       "b/Tidemarkpost.dat>../shared/todo.dat"}
                                        << "a/" + data << "b/" + data << Role::Second << "shared/todo.lock";
        QTest::newRow("absolute link") << QStringList{"b/Tidemarkpost.dat>@/a/Tidemarkpost.dat"}
                                       << "a/" + data << "b/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("link to a file not made yet") << QStringList{"a/Tidemarkpost.dat>../shared/new.dat", "b/Tidemarkpost.dat>../shared/new.dat"}
                                                     << "a/" + data << "b/" + data << Role::Second << "shared/new.lock";
        QTest::newRow("link through a linked folder") << QStringList{"d>shared", "b/Tidemarkpost.dat>../d/todo.dat"}
                                                      << "shared/todo.dat" << "b/" + data << Role::Second << "shared/todo.lock";
        QTest::newRow("linked program folder") << QStringList{"d>a"} << "a/" + data << "d/" + data << Role::Second << "a/Tidemarkpost.lock";
        QTest::newRow("links to two files in one folder") << QStringList{"a/Tidemarkpost.dat>../shared/todo.dat", "b/Tidemarkpost.dat>../shared/other.dat"}
                                                          << "a/" + data << "b/" + data << Role::First << "shared/todo.lock";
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
        for (const char *folder : {"a", "b", "c", "shared"})
            QVERIFY(dir.mkdir(QString::fromLatin1(folder)));
        TestSupport::writeFile(dir.filePath(QStringLiteral("a/Tidemarkpost.dat")), "tasks");
        TestSupport::writeFile(dir.filePath(QStringLiteral("shared/todo.dat")), "tasks");
        TestSupport::writeFile(dir.filePath(QStringLiteral("shared/other.dat")), "tasks");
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
        QCOMPARE(InstanceLock::ServerName(dir.filePath(first)) == InstanceLock::ServerName(dir.filePath(second)), role == Role::Second);
    }

    void readOnlyFolderRunsUnguarded()
    {
        QTemporaryDir folder;
        TestSupport::openUp(folder.path());
        ::chmod(QFile::encodeName(folder.path()).constData(), 0555);
        InstanceLock::Role role = InstanceLock::Role::First;
        QString failure;
        TestSupport::asUnprivileged([&] {
            InstanceLock lock(dataFile(folder.path()));
            role = lock.Acquire();
            failure = lock.failure();
        });
        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
        QCOMPARE(role, InstanceLock::Role::Unguarded);
        QVERIFY(!failure.isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
