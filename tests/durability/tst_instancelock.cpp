// One running copy per program folder: who is first, and the first hearing
// from the later ones.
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
                copies << startProbe(folder.path(), 2);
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
        QProcess *first = startProbe(folder.path(), 1000);
        QVERIFY(first->waitForReadyRead(10000));
        QCOMPARE(first->readLine().trimmed(), QByteArray("first"));
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        delete first;
        QVERIFY(QFile::exists(QDir(folder.path()).filePath(InstanceLock::LockFileName)));

        // A socket file as a crash leaves it: bound, nobody listening.
        const QByteArray socketPath = QFile::encodeName(QDir::tempPath() + u'/' + InstanceLock::ServerName(folder.path()));
        ::unlink(socketPath.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);

        QProcess *next = startProbe(folder.path(), 1);
        QVERIFY(next->waitForReadyRead(10000));
        QProcess *later = startProbe(folder.path(), 0);
        QVERIFY(next->waitForFinished(20000) && later->waitForFinished(20000));
        QCOMPARE(next->readAll(), QByteArray("first\nrequests 1\n"));
        QCOMPARE(later->readAllStandardOutput(), QByteArray("second asked\n"));
        delete next;
        delete later;
    }

    void copiesInDifferentFoldersRunSideBySide()
    {
        QTemporaryDir a, b;
        InstanceLock first(a.path()), other(b.path()), again(a.path());
        QCOMPARE(first.Acquire(), InstanceLock::Role::First);
        QCOMPARE(other.Acquire(), InstanceLock::Role::First);
        QCOMPARE(again.Acquire(), InstanceLock::Role::Second);
        QVERIFY(InstanceLock::ServerName(a.path()) != InstanceLock::ServerName(b.path()));
        // The same folder by another spelling is the same program.
        QCOMPARE(InstanceLock::ServerName(a.path() + QStringLiteral("/.")), InstanceLock::ServerName(a.path()));
    }

    void readOnlyFolderRunsUnguarded()
    {
        QTemporaryDir folder;
        TestSupport::openUp(folder.path());
        ::chmod(QFile::encodeName(folder.path()).constData(), 0555);
        InstanceLock::Role role = InstanceLock::Role::First;
        QString failure;
        TestSupport::asUnprivileged([&] {
            InstanceLock lock(folder.path());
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
