// The sync password with no Secret Service on the session bus: the answer
// comes at once (no wait for a service that will never start), and the
// password is kept in memory for this run only, never in a file.
#include "testlib/KeyringSession.h"
#include "platform/SecretStore.h"
#include <QtTest>

class TestSecretStoreNoKeyring : public QObject {
    Q_OBJECT
    KeyringSession m_session{KeyringSession::WithoutKeyring};

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.error())); }
    void keptForTheRun();
};

void TestSecretStoreNoKeyring::keptForTheRun()
{
    const QString key = QStringLiteral("tester@https://dav.example.org");
    const QString secret = QStringLiteral("only-in-memory-Žľť");
    SecretStore writer;

    // Far below the bus's activation time-out (25 s and more).
    auto r = awaitSecret([&](auto done) { writer.write(key, secret, done); }, 5000);
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NoKeyring);
    QVERIFY(r->secret.isEmpty());
    QVERIFY(!r->message.contains(secret));

    SecretStore reader;
    r = awaitSecret([&](auto done) { reader.read(key, done); }, 5000);
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NoKeyring);
    QCOMPARE(r->secret, secret);
    QCOMPARE(filesHolding(m_session.folder(), secret), QStringList());

    r = awaitSecret([&](auto done) { reader.read(QStringLiteral("other@https://dav.example.org"), done); }, 5000);
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NoKeyring);
    QVERIFY(r->secret.isEmpty());

    r = awaitSecret([&](auto done) { writer.remove(key, done); }, 5000);
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NoKeyring);
    r = awaitSecret([&](auto done) { reader.read(key, done); }, 5000);
    QVERIFY(r.has_value());
    QVERIFY(r->secret.isEmpty());
}

QTEST_GUILESS_MAIN(TestSecretStoreNoKeyring)
#include "tst_secretstorenokeyring.moc"
