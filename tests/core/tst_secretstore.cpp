// The sync password through a real Secret Service: gnome-keyring on a
// private session bus, its login keyring unlocked with a test password.
#include "testlib/KeyringSession.h"
#include "platform/SecretStore.h"
#include <QtTest>

class TestSecretStore : public QObject {
    Q_OBJECT
    KeyringSession m_session{KeyringSession::WithKeyring};

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.error())); }

    void roundTrip_data();
    void roundTrip();
    void unknownEntryIsNotFound();
    void storeGoneBeforeTheAnswer();
    void keyringThatDoesNotAnswer();
};

void TestSecretStore::roundTrip_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("plain") << QStringLiteral("s3cret-Pass");
    QTest::newRow("slovak letters and quotes") << QStringLiteral("Žltý kôň \"ľad\" ' ; = ä");
    QTest::newRow("long") << QString(2000, QLatin1Char('x')) + QStringLiteral("end");
}

// What one store writes, another store of the run reads; a second write
// replaces it; after removal it is gone; and the keyring keeps it encrypted,
// so no file of the session holds it as written.
void TestSecretStore::roundTrip()
{
    QFETCH(QString, secret);
    const QString key = QStringLiteral("tester@https://dav.example.org/") + QString::fromLatin1(QTest::currentDataTag());
    SecretStore writer, reader;

    auto r = awaitSecret([&](auto done) { writer.write(key, secret, done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::Ok);
    r = awaitSecret([&](auto done) { reader.read(key, done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::Ok);
    QCOMPARE(r->secret, secret);
    QVERIFY(!r->message.contains(secret));
    QCOMPARE(filesHolding(m_session.folder(), secret), QStringList());

    r = awaitSecret([&](auto done) { writer.write(key, secret + QStringLiteral("2"), done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::Ok);
    r = awaitSecret([&](auto done) { reader.read(key, done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->secret, secret + QStringLiteral("2"));

    r = awaitSecret([&](auto done) { reader.remove(key, done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::Ok);
    r = awaitSecret([&](auto done) { writer.read(key, done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NotFound);
    QVERIFY(r->secret.isEmpty());
}

void TestSecretStore::unknownEntryIsNotFound()
{
    SecretStore store;
    auto r = awaitSecret([&](auto done) { store.read(QStringLiteral("nobody@https://never.example.org"), done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::NotFound);
    // Removing what is not there is no failure.
    r = awaitSecret([&](auto done) { store.remove(QStringLiteral("nobody@https://never.example.org"), done); });
    QVERIFY(r.has_value());
    QCOMPARE(r->kind, SecretStore::Result::Ok);
}

// A store closed while its call is out never answers, and the call's own
// end does not crash the program.
void TestSecretStore::storeGoneBeforeTheAnswer()
{
    bool answered = false;
    {
        SecretStore gone;
        gone.read(QStringLiteral("tester@https://gone.example.org"), [&](const SecretStore::Result &) { answered = true; });
    }
    // A later call on the same bus answers after the first one has come back.
    SecretStore other;
    auto r = awaitSecret([&](auto done) { other.read(QStringLiteral("tester@https://gone.example.org"), done); });
    QVERIFY(r.has_value());
    QCoreApplication::processEvents();
    QVERIFY(!answered);
}

// A keyring that is on the bus but never answers holds nothing up: the
// event loop runs on meanwhile, and the call answers Failed after the
// store's time-out. When it wakes up, its late answer to that call is
// dropped (once crashed on the timer the time-out had deleted), and the
// next call is answered.
void TestSecretStore::keyringThatDoesNotAnswer()
{
    m_session.freezeKeyring();
    SecretStore store;
    store.setAnswerTimeout(1500);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    std::optional<SecretStore::Result> r;
    store.read(QStringLiteral("tester@https://frozen.example.org"), [&](const SecretStore::Result &x) { r = x; });
    QVERIFY(!r.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
    QCOMPARE(r->kind, SecretStore::Result::Failed);
    QVERIFY(!r->message.isEmpty());
    QVERIFY(ticks >= 3);   // the loop went on turning while the keyring kept silent

    int answers = 0;
    store.read(QStringLiteral("tester@https://frozen.example.org"), [&](const SecretStore::Result &) { ++answers; });
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);   // Failed too: the frozen call holds the queue
    m_session.thawKeyring();
    r.reset();
    store.setAnswerTimeout(20000);
    store.read(QStringLiteral("tester@https://frozen.example.org"), [&](const SecretStore::Result &x) { r = x; });
    QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 20000);
    QCOMPARE(r->kind, SecretStore::Result::NotFound);
    QCOMPARE(answers, 1);
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
