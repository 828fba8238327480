// The [Sync] section: what reads from a file as people and older copies
// leave it, what a write leaves behind (never a password, the other
// sections untouched), and the keyring entry's name.
#include "settings/SyncSettings.h"
#include "platform/IniFile.h"
#include "testlib/TestSupport.h"
#include <QTemporaryDir>
#include <QTest>

using TestSupport::readFile;
using TestSupport::writeFile;

class TestSyncSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_files = 0;

    QString fileWith(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_files));
        writeFile(path, bytes);
        return path;
    }

private slots:
    void read_data();
    void read();
    void writeThenRead();
    void turningOffClearsTheSection();
    void noPasswordFromTheAddress();
    void secretKey_data();
    void secretKey();
};

void TestSyncSettings::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("listName");
    const QByteArray account = "[Sync]\r\nServer=https://dav.example.org/\r\nUser=jana\r\n"
                               "List=https://dav.example.org/jana/ulohy/\r\nListName=Úlohy\r\n";
    QTest::newRow("no section") << QByteArray("[Settings]\r\nLanguage=English\r\n") << false << 15 << QString();
    QTest::newRow("no file bytes") << QByteArray() << false << 15 << QString();
    QTest::newRow("an account") << account + "Interval=5\r\n" << true << 5 << QStringLiteral("Úlohy");
    QTest::newRow("interval off") << account + "Interval=0\r\n" << true << 0 << QStringLiteral("Úlohy");
    QTest::newRow("interval not offered") << account + "Interval=7\r\n" << true << 15 << QStringLiteral("Úlohy");
    QTest::newRow("interval not a number") << account + "Interval=often\r\n" << true << 15 << QStringLiteral("Úlohy");
    QTest::newRow("no list is off") << QByteArray("[Sync]\r\nServer=https://dav.example.org/\r\nUser=jana\r\nList=\r\n")
                                    << false << 15 << QString();
    QTest::newRow("keys in other case") << QByteArray("[sync]\r\nserver=https://a.example/\r\nlist=https://a.example/l/\r\n"
                                                      "INTERVAL=60\r\n") << true << 60 << QString();
}

void TestSyncSettings::read()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, on);
    QFETCH(int, interval);
    QFETCH(QString, listName);
    const SyncAccount a = SyncSettings::Read(IniFile(fileWith(file)));
    QCOMPARE(a.isOn(), on);
    QCOMPARE(a.intervalMinutes, interval);
    QCOMPARE(a.listName, listName);
}

void TestSyncSettings::writeThenRead()
{
    const QString path = fileWith("[Settings]\r\nLanguage=English\r\n");
    SyncAccount a;
    a.server = QUrl(QStringLiteral("https://dav.example.org/remote.php/dav/"));
    a.user = QStringLiteral("jana.nováková");
    a.list = QUrl(QStringLiteral("https://dav.example.org/remote.php/dav/calendars/jana/úlohy%20doma/"));
    a.listName = QStringLiteral("Úlohy = doma; [hlavné]");
    a.intervalMinutes = 30;
    {
        IniFile ini(path);
        SyncSettings::Write(ini, a);
        ini.UpdateFile();
    }
    QCOMPARE(SyncSettings::Read(IniFile(path)), a);
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith("[Settings]\r\nLanguage=English\r\n"));
    QVERIFY(!bytes.toLower().contains("password"));
}

void TestSyncSettings::turningOffClearsTheSection()
{
    const QString path = fileWith("[Sync]\r\nServer=https://dav.example.org/\r\nUser=jana\r\n"
                                  "List=https://dav.example.org/jana/ulohy/\r\nListName=Úlohy\r\nInterval=5\r\n");
    {
        IniFile ini(path);
        SyncSettings::Write(ini, SyncAccount{});
        ini.UpdateFile();
    }
    const SyncAccount a = SyncSettings::Read(IniFile(path));
    QVERIFY(!a.isOn());
    QVERIFY(a.server.isEmpty());
    QVERIFY(a.user.isEmpty());
    QVERIFY(!readFile(path).contains("jana"));
}

// An address typed as https://user:password@host/ keeps its password out of
// the file.
void TestSyncSettings::noPasswordFromTheAddress()
{
    const QString path = fileWith(QByteArray());
    SyncAccount a;
    a.server = QUrl(QStringLiteral("https://jana:tajne-heslo@dav.example.org/dav/"));
    a.user = QStringLiteral("jana");
    a.list = QUrl(QStringLiteral("https://jana:tajne-heslo@dav.example.org/dav/jana/ulohy/"));
    {
        IniFile ini(path);
        SyncSettings::Write(ini, a);
        ini.UpdateFile();
    }
    QVERIFY(!readFile(path).contains("tajne-heslo"));
    const SyncAccount back = SyncSettings::Read(IniFile(path));
    QCOMPARE(back.server, QUrl(QStringLiteral("https://dav.example.org/dav/")));
    QCOMPARE(back.list, QUrl(QStringLiteral("https://dav.example.org/dav/jana/ulohy/")));
}

void TestSyncSettings::secretKey_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("https://dav.example.org") << QStringLiteral("jana@https://dav.example.org");
    QTest::newRow("trailing slash is the same account")
        << QStringLiteral("https://dav.example.org/") << QStringLiteral("jana@https://dav.example.org");
    // A password typed into the address never reaches the keyring's name.
    QTest::newRow("user info left out")
        << QStringLiteral("https://jana:tajne@dav.example.org/dav/") << QStringLiteral("jana@https://dav.example.org/dav");
}

void TestSyncSettings::secretKey()
{
    QFETCH(QString, server);
    QFETCH(QString, key);
    SyncAccount a;
    a.server = QUrl(server);
    a.user = QStringLiteral("jana");
    QCOMPARE(a.secretKey(), key);
}

QTEST_GUILESS_MAIN(TestSyncSettings)
#include "tst_syncsettings.moc"
