// The scheduler's password read against a real keyring (gnome-keyring on a
// private session bus) that stops answering for a while, as one that is
// still locked or hangs at login: the runs stay planned, each asks the
// keyring again after the back-off, the person hears of it once, and the
// run goes ahead as soon as the keyring answers.
#include "testlib/FakeClock.h"
#include "testlib/KeyringSession.h"
#include "core/SyncSchedulerSeam.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
const QDateTime T(QDate(2026, 3, 2), QTime(9, 0, 0));
constexpr qint64 S = 1000;
constexpr qint64 Min = 60 * S;

// Counts the runs and keeps the password it was given; each run ends at once.
class CountingRunner final : public SyncRunner {
public:
    int runs = 0;
    QString password;

    void setAccount(const SyncAccount &, const QString &p) override { password = p; }
    void run(std::function<void(const SyncReport &)> done) override
    {
        ++runs;
        SyncReport report;
        report.finishedAt = Clock::now().toUTC();
        done(report);
    }
    QDateTime lastSuccess() const override { return {}; }
};

SyncAccount account()
{
    SyncAccount a;
    a.server = QUrl(QStringLiteral("https://dav.example.org/"));
    a.user = QStringLiteral("tester");
    a.list = QUrl(QStringLiteral("https://dav.example.org/tester/tasks/"));
    a.listName = QStringLiteral("Úlohy");
    a.intervalMinutes = 15;
    return a;
}
}

class TestSyncSchedulerKeyring : public QObject {
    Q_OBJECT
    KeyringSession m_session{KeyringSession::WithKeyring};
    FakeClock m_clock;

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.error())); }
    void init() { m_clock.set(T); }
    void cleanup()
    {
        m_session.thawKeyring();
        m_clock.reset();
    }

    void keyringThatRefusesIsAskedAgainBeforeTheNextRun();
};

void TestSyncSchedulerKeyring::keyringThatRefusesIsAskedAgainBeforeTheNextRun()
{
    SecretStore secrets;
    secrets.setAnswerTimeout(500);
    const auto stored = awaitSecret([&](auto done) { secrets.write(account().secretKey(), QStringLiteral("pw"), done); });
    QVERIFY(stored.has_value());
    QCOMPARE(stored->kind, SecretStore::Result::Ok);

    m_session.freezeKeyring();
    CountingRunner runner;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    QSignalSpy told(scheduler.get(), &SyncScheduler::tell);
    scheduler->setAccount(account());
    scheduler->start();
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
    QCOMPARE(scheduler->status().lastError, Texts::Builtin(TextId::SyncErrNoPassword));
    // Still planned: a refusal is not a missing password.
    QCOMPARE(scheduler->status().nextRun, T.addMSecs(5 * S).toUTC());

    // The first run's moment asks again; refused again, it backs off a
    // minute, and says nothing more.
    m_clock.advance(5 * S);
    QTRY_COMPARE_WITH_TIMEOUT(scheduler->status().nextRun, T.addMSecs(5 * S + 1 * Min).toUTC(), 10000);
    QCOMPARE(runner.runs, 0);
    QCOMPARE(told.size(), 1);

    m_session.thawKeyring();
    m_clock.advance(1 * Min);
    QTRY_COMPARE_WITH_TIMEOUT(runner.runs, 1, 10000);
    QCOMPARE(runner.password, QStringLiteral("pw"));
    QCOMPARE(scheduler->status().lastError, QString());
    QCOMPARE(told.size(), 1);
    QCOMPARE(scheduler->status().nextRun, T.addMSecs(5 * S + 16 * Min).toUTC());
}

QTEST_GUILESS_MAIN(TestSyncSchedulerKeyring)
#include "tst_syncschedulerkeyring.moc"
