/*
 * Decides when sync runs happen and turns their reports into status and messages. A State object
 * holds the account, how far the password read has got, the due moments, the back-off and what was
 * already told; every path that changes these ends in reschedule, which arms one wall timer at the
 * retry moment or the earliest due moment. The timer calls run, which hands the work to a
 * SyncRunner (the engine, or a runner given through the seam), and finished then applies the
 * report and answers every waiting syncNow caller. Keyring answers and run reports carry a
 * generation number, so answers meant for a replaced account change nothing. Timed runs are
 * planned only after start.
 */
#include "core/SyncScheduler.h"
#include "core/SyncSchedulerSeam.h"
#include "platform/Clock.h"
#include "platform/WallTimer.h"
#include <QNetworkInformation>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {
// start waits this long before the first run, so the program's start-up is not slowed by a run.
constexpr qint64 FirstRunDelayMs = 5 * 1000;
constexpr qint64 ChangeDelayMs = 20 * 1000;
// Back-off bounds in seconds: the first failure waits 60 s, each further one doubles it, and no
// wait exceeds two hours.
constexpr qint64 MinBackoffS = 60;
constexpr qint64 MaxBackoffS = 2 * 3600;
// A failure after 24 hours without a success also tells the stale message, once.
constexpr qint64 StaleAfterS = 24 * 3600;

// What a failure is told as: the kinds the person must act on. Offline,
// time-outs and the server's own trouble pass by themselves, so they stay
// quiet (the 24-hour message catches the ones that do not).
enum Tellable { NotTold = -1, ToldUnauthorized, ToldCertificate, ToldListGone, ToldForbidden, ToldEmptied,
                ToldNoPassword };

// ServerEmptied is checked before the status, whatever the status holds; kinds not listed give
// NotTold, which tellOnce drops.
Tellable tellableOf(const SyncReport &r)
{
    if (r.outcome == SyncReport::ServerEmptied)
        return ToldEmptied;
    switch (r.status.kind) {
    case CalDavStatus::Unauthorized: return ToldUnauthorized;
    case CalDavStatus::Certificate: return ToldCertificate;
    case CalDavStatus::NotFound: return ToldListGone;
    case CalDavStatus::Forbidden: return ToldForbidden;
    default: return NotTold;
    }
}

// The program's runner: the SyncEngine itself.
class EngineRunner final : public SyncRunner {
public:
    // Forwards the engine's signal, so the scheduler listens to the SyncRunner interface alone.
    explicit EngineRunner(SyncEngine &engine) : m_engine(engine)
    {
        connect(&engine, &SyncEngine::localChangesPending, this, &SyncRunner::localChangesPending);
    }
    void setAccount(const SyncAccount &account, const QString &password) override { m_engine.setAccount(account, password); }
    void run(std::function<void(const SyncReport &)> done) override { m_engine.run(std::move(done)); }
    QDateTime lastSuccess() const override { return m_engine.lastSuccess(); }

private:
    SyncEngine &m_engine;
};
}

struct SyncScheduler::State {
    SyncScheduler &q;
    std::unique_ptr<SyncRunner> ownRunner;
    // Refers to ownRunner, or to an outside runner when the seam built this and ownRunner is null.
    SyncRunner &runner;
    SecretStore &secrets;
    TextLookup text = BuiltinTexts;
    WallTimer timer;

    SyncAccount account;
    // Unreadable: the keyring refused the read (locked, denied, timed out),
    // which may pass by itself, so the runs stay planned and each asks it
    // again; Missing, nothing stored: only the person can help.
    enum Password { Unknown, Reading, Known, Missing, Unreadable } password = Unknown;
    bool passwordForThisRunOnly = false;
    quint64 generation = 0;   // a newer account drops the answers meant for an older one
    bool started = false;
    bool running = false;
    bool runWhenPasswordKnown = false;
    // syncNow callers waiting for a report; all of them get the next report, whichever run or
    // refusal produces it.
    std::vector<std::function<void(const SyncReport &)>> waiting;

    // What is due, local wall time; null when not.
    QDateTime firstRunDue, changeDue, intervalDue, retryAt;
    // Failures in a row since the last success or account change; the back-off doubles with each.
    int failures = 0;
    bool lastFailureWasNetwork = false;   // offline or timed out: the network coming back is worth a try

    QDateTime lastSuccess;   // UTC
    QString lastError;
    Tellable lastTold = NotTold;   // told since the last success
    QDateTime quietSince;          // UTC: no success since
    bool staleTold = false;

    bool networkWatched = false;
    // Starts true, so only a drop to disconnected followed by a return counts as the network
    // coming back.
    bool reachable = true;

    State(SyncScheduler &q, std::unique_ptr<SyncRunner> own, SyncRunner &runner, SecretStore &secrets)
        : q(q), ownRunner(std::move(own)), runner(runner), secrets(secrets)
    {
    }

    // Timed runs need the account on and a positive interval; otherwise runs only come from
    // syncNow.
    bool automatic() const { return account.isOn() && account.intervalMinutes > 0; }

    QString errorText(const SyncReport &r) const { return SyncScheduler::errorText(r, text); }

    void tellOnce(Tellable kind, const QString &message)
    {
        // A repeat of the last kind stays quiet until a success or a new account resets lastTold;
        // a different kind is told and becomes the new last.
        if (kind == NotTold || kind == lastTold)
            return;
        lastTold = kind;
        emit q.tell(message);
    }

    void reschedule()
    {
        QDateTime next;
        // Unreadable still plans runs, since each run asks the keyring again; Reading, Missing and
        // Unknown plan none. While retryAt is set it wins over every due moment: a change due in
        // 20 s waits for a back-off ending in 4 min.
        if (started && automatic() && (password == Known || password == Unreadable) && !running) {
            if (retryAt.isValid()) {
                next = retryAt;
            } else {
                for (const QDateTime &due : {firstRunDue, changeDue, intervalDue})
                    if (due.isValid() && (!next.isValid() || due < next))
                        next = due;
            }
        }
        if (next.isValid())
            timer.arm(next);
        else
            timer.disarm();
        // Emitted on every call, because status() reports the timer's moment.
        emit q.statusChanged();
    }

    void watchNetwork()
    {
        if (networkWatched || !automatic())
            return;
        networkWatched = true;
        // No backend (no network manager on this system): no such runs.
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return;
        QNetworkInformation *info = QNetworkInformation::instance();
        // Only the first reading treats any state but Disconnected as reachable; later changes
        // count only Online and Site.
        reachable = info->reachability() != QNetworkInformation::Reachability::Disconnected;
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &q,
                         [this](QNetworkInformation::Reachability r) {
            const bool now = r == QNetworkInformation::Reachability::Online
                          || r == QNetworkInformation::Reachability::Site;
            // Only a change from unreachable to reachable asks for a run.
            const bool back = now && !reachable;
            reachable = now;
            if (back)
                q.networkCameBack();
        });
    }

    // The network came back, or the machine woke: a run now, unless a
    // server asked us to wait or refused us for a reason a new network does
    // not change.
    void soon()
    {
        if (!started || !automatic())
            return;
        // A wait the server asked for, or a refusal, keeps its retry moment; only offline and
        // time-out failures give it up here.
        if (retryAt.isValid() && !lastFailureWasNetwork)
            return;
        retryAt = {};
        // A due moment of now makes reschedule arm the timer to fire at once.
        firstRunDue = Clock::now();
        reschedule();
    }

    void readPassword()
    {
        password = Reading;
        // Each read bumps the generation, so an answer to an older read, or to an account set
        // since, is dropped.
        const quint64 mine = ++generation;
        const QString key = account.secretKey();
        secrets.read(key, [this, mine](const SecretStore::Result &r) {
            if (mine != generation)
                return;
            passwordForThisRunOnly = r.kind == SecretStore::Result::NoKeyring;
            // An empty secret counts as no password, whatever the result kind.
            if (!r.secret.isEmpty()) {
                password = Known;
                runner.setAccount(account, r.secret);
                if (runWhenPasswordKnown) {
                    runWhenPasswordKnown = false;
                    run();
                    return;
                }
            } else {
                // Only a refused read (Failed) counts as Unreadable and keeps runs planned;
                // nothing stored means Missing.
                password = r.kind == SecretStore::Result::Failed ? Unreadable : Missing;
                lastError = text(TextId::SyncErrNoPassword);
                tellOnce(ToldNoPassword, FillText(text(TextId::SyncMessage), lastError));
                if (runWhenPasswordKnown) {
                    runWhenPasswordKnown = false;
                    // A run was due: the next asks the keyring again after
                    // the back-off, not at once and over and over.
                    if (password == Unreadable)
                        backOff(-1);
                    SyncReport report;
                    report.outcome = SyncReport::NotSetUp;
                    report.finishedAt = Clock::now().toUTC();
                    answerWaiting(report);
                }
            }
            reschedule();
        });
    }

    void answerWaiting(const SyncReport &report)
    {
        // Moved out first, so a callback that calls syncNow lands in a fresh list for the next run
        // instead of this loop.
        auto calls = std::move(waiting);
        waiting.clear();
        for (auto &call : calls)
            if (call)
                call(report);
    }

    void backOff(qint64 retryAfterSeconds)
    {
        ++failures;
        // Worked: failures 1, 2, 3 give 60, 120, 240 s; the 7th gives 3840 s, the 8th 7680 s,
        // clamped to 7200. The shift stops at 16 so it cannot overflow. A server's wait replaces
        // this but is clamped too: 10 s becomes 60 s.
        qint64 wait = MinBackoffS << std::min(failures - 1, 16);
        if (retryAfterSeconds >= 0)
            wait = retryAfterSeconds;
        retryAt = Clock::now().addSecs(std::clamp(wait, MinBackoffS, MaxBackoffS));
    }

    void run()
    {
        if (running)
            return;
        // The keyring is asked again and the run follows its answer.
        if (password == Unreadable && account.isOn()) {
            runWhenPasswordKnown = true;
            readPassword();
            return;
        }
        if (!account.isOn() || password == Missing || password == Unknown) {
            SyncReport report;
            report.outcome = SyncReport::NotSetUp;
            report.finishedAt = Clock::now().toUTC();
            // Queued, so a done callback is never called from inside syncNow itself.
            QMetaObject::invokeMethod(&q, [this, report] { answerWaiting(report); }, Qt::QueuedConnection);
            return;
        }
        // A read is already out; its answer starts the run.
        if (password == Reading) {
            runWhenPasswordKnown = true;
            return;
        }
        running = true;
        // One run covers every due reason; with running set, reschedule disarms the timer until
        // the run ends.
        firstRunDue = changeDue = intervalDue = {};
        reschedule();
        // alive keeps a report arriving after the scheduler is gone from touching it; mine marks
        // reports from a run started for an older account.
        const QPointer<SyncScheduler> alive(&q);
        const quint64 mine = generation;
        runner.run([this, alive, mine](const SyncReport &report) {
            if (alive)
                finished(report, mine == generation);
        });
    }

    void finished(const SyncReport &report, bool sameAccount)
    {
        running = false;
        const QDateTime now = Clock::now();
        const QDateTime nowUtc = now.toUTC();
        if (sameAccount) {
            if (report.ok()) {
                // The report's own end is preferred; now stands in when the runner gave none.
                lastSuccess = report.finishedAt.isValid() ? report.finishedAt.toUTC() : nowUtc;
                lastError.clear();
                failures = 0;
                retryAt = {};
                lastTold = NotTold;
                quietSince = lastSuccess;
                staleTold = false;
            } else if (report.outcome == SyncReport::NotSetUp) {
                lastError = errorText(report);
            } else {
                backOff(report.status.retryAfterSeconds);
                // Set anew on each failure, so soon only cuts short a back-off whose last cause
                // was the network.
                lastFailureWasNetwork = report.outcome == SyncReport::Failed
                                     && (report.status.kind == CalDavStatus::Offline
                                         || report.status.kind == CalDavStatus::Timeout);
                lastError = errorText(report);
                tellOnce(tellableOf(report), FillText(text(TextId::SyncMessage), lastError));
                // Worked: no success since 09:00 yesterday, a failure at 09:30 today is 24.5 h
                // later, so the stale message goes out once until the next success.
                if (!staleTold && quietSince.isValid() && quietSince.secsTo(nowUtc) >= StaleAfterS) {
                    staleTold = true;
                    emit q.tell(FillText(text(TextId::SyncStale), lastError));
                }
            }
            // The interval counts from the end of this run, success or not; a back-off's retryAt
            // still wins while set.
            if (account.intervalMinutes > 0)
                intervalDue = now.addSecs(qint64(account.intervalMinutes) * 60);
        }
        // Done for reports from an older account too, so their callers are still answered.
        reschedule();
        answerWaiting(report);
    }
};

SyncScheduler::SyncScheduler(SyncEngine &engine, SecretStore &secrets, QObject *parent)
    : SyncScheduler(std::make_unique<EngineRunner>(engine), nullptr, secrets, parent)
{
}

SyncScheduler::SyncScheduler(std::unique_ptr<SyncRunner> own, SyncRunner *runner, SecretStore &secrets, QObject *parent)
    : QObject(parent)
{
    // An outside runner, when given, is used instead of own.
    SyncRunner &r = runner ? *runner : *own;
    m_state = std::make_unique<State>(*this, std::move(own), r, secrets);
    State &s = *m_state;
    // The last success kept by the runner lets status show it before any run of this session.
    s.lastSuccess = r.lastSuccess();
    connect(&r, &SyncRunner::localChangesPending, this, [&s] {
        if (!s.started || !s.automatic())
            return;
        // Each change moves the run on: a run follows a pause in the
        // typing, not every save.
        s.changeDue = Clock::now().addMSecs(ChangeDelayMs);
        s.reschedule();
    });
    // The timer fires once for the earliest moment reschedule chose.
    connect(&s.timer, &WallTimer::due, this, [&s] { s.run(); });
    // The wall clock jumped: set by hand, or the machine woke from sleep.
    connect(&s.timer, &WallTimer::clockChanged, this, [&s] { s.soon(); });
}

SyncScheduler::~SyncScheduler() = default;

QString SyncScheduler::errorText(const SyncReport &r, const TextLookup &text)
{
    if (r.outcome == SyncReport::ServerEmptied)
        return text(TextId::SyncErrEmptied);
    if (r.outcome == SyncReport::NotSetUp)
        return text(TextId::SyncErrNotSetUp);
    const CalDavStatus &s = r.status;
    switch (s.kind) {
    case CalDavStatus::Offline: return text(TextId::SyncErrOffline);
    case CalDavStatus::Timeout: return text(TextId::SyncErrTimeout);
    case CalDavStatus::Unauthorized: return text(TextId::SyncErrUnauthorized);
    case CalDavStatus::Forbidden: return text(TextId::SyncErrForbidden);
    case CalDavStatus::NotFound: return text(TextId::SyncErrNotFound);
    case CalDavStatus::Certificate: return text(TextId::SyncErrCertificate);
    case CalDavStatus::ServerError: return FillText(text(TextId::SyncErrServer), QString::number(s.httpStatus));
    default: {
        // A code, not the server's words: this text also goes to tray
        // messages, which must carry nothing a server wrote.
        static const char *const names[] = {"Ok", "Offline", "Timeout", "Unauthorized", "Forbidden", "NotFound",
                                            "PreconditionFailed", "ServerError", "Rejected", "BadResponse",
                                            "TooLarge", "Certificate", "InsecureAddress", "RefusedSyncToken"};
        // An HTTP status is shown when there is one; otherwise the kind's name from the table by
        // its index, or its number when the index falls outside the table.
        const QString code = s.httpStatus ? QString::number(s.httpStatus)
                           : (s.kind >= 0 && size_t(s.kind) < std::size(names)) ? QString::fromLatin1(names[s.kind])
                                                                                 : QString::number(int(s.kind));
        return FillText(text(TextId::SyncErrOther), code);
    }
    }
}

void SyncScheduler::setTexts(const TextLookup &text)
{
    m_state->text = text;
}

void SyncScheduler::setAccount(const SyncAccount &account)
{
    State &s = *m_state;
    // No password given: it is read from the keyring before any run.
    s.account = account;
    s.failures = 0;
    s.retryAt = {};
    s.lastTold = NotTold;
    if (!account.isOn()) {
        // Bumping the generation drops answers from reads and runs for the old account; the runner
        // gets the account with an empty password.
        ++s.generation;
        s.password = State::Unknown;
        s.runner.setAccount(account, QString());
        s.reschedule();
        return;
    }
    // Kept when already set, so setting the account again does not restart the 24-hour count.
    if (!s.quietSince.isValid())
        s.quietSince = s.lastSuccess.isValid() ? s.lastSuccess : Clock::now().toUTC();
    s.readPassword();
    s.watchNetwork();
    s.reschedule();
}

void SyncScheduler::setAccount(const SyncAccount &account, const QString &password,
                               std::function<void(const SecretStore::Result &)> stored)
{
    State &s = *m_state;
    // The password is known at once; the keyring write runs in the background and only updates the
    // flag when no newer account was set meanwhile.
    const quint64 mine = ++s.generation;
    s.account = account;
    s.password = State::Known;
    s.runWhenPasswordKnown = false;
    s.failures = 0;
    s.retryAt = {};
    s.lastTold = NotTold;
    s.staleTold = false;
    s.quietSince = s.lastSuccess.isValid() ? s.lastSuccess : Clock::now().toUTC();
    s.runner.setAccount(account, password);
    s.secrets.write(account.secretKey(), password, [this, mine, stored](const SecretStore::Result &r) {
        if (mine == m_state->generation) {
            m_state->passwordForThisRunOnly = r.kind == SecretStore::Result::NoKeyring;
            emit statusChanged();
        }
        if (stored)
            stored(r);
    });
    // The account just given is tried at once.
    if (s.started)
        s.firstRunDue = Clock::now();
    s.watchNetwork();
    s.reschedule();
}

void SyncScheduler::turnOff()
{
    State &s = *m_state;
    // Removes the stored password only when the account names a user or a server.
    if (!s.account.user.isEmpty() || !s.account.server.isEmpty())
        s.secrets.remove(s.account.secretKey(), nullptr);
    ++s.generation;
    s.account = {};
    s.password = State::Unknown;
    s.passwordForThisRunOnly = false;
    // All due moments and the retry go, so nothing is planned until an account is set again.
    s.firstRunDue = s.changeDue = s.intervalDue = s.retryAt = {};
    s.lastError.clear();
    s.lastTold = NotTold;
    s.runner.setAccount({}, QString());
    s.reschedule();
}

void SyncScheduler::start()
{
    State &s = *m_state;
    if (s.started)
        return;
    s.started = true;
    s.firstRunDue = Clock::now().addMSecs(FirstRunDelayMs);
    s.watchNetwork();
    s.reschedule();
}

void SyncScheduler::syncNow(std::function<void(const SyncReport &)> done)
{
    // Pushed even while a run is under way: run then returns early, and this caller gets that
    // run's report.
    m_state->waiting.push_back(std::move(done));
    m_state->run();
}

void SyncScheduler::networkCameBack()
{
    m_state->soon();
}

SyncScheduler::Status SyncScheduler::status() const
{
    const State &s = *m_state;
    Status st;
    st.on = s.account.isOn();
    st.running = s.running;
    st.lastSuccess = s.lastSuccess;
    st.lastError = s.lastError;
    // The next run is shown only while the timer is armed.
    if (s.timer.isArmed())
        st.nextRun = s.timer.moment().toUTC();
    st.passwordForThisRunOnly = s.passwordForThisRunOnly;
    return st;
}

// Builds a scheduler around an outside runner, with no parent; the caller owns the scheduler and
// keeps the runner alive.
struct SyncSchedulerAccess {
    static std::unique_ptr<SyncScheduler> make(SyncRunner &runner, SecretStore &secrets)
    {
        return std::unique_ptr<SyncScheduler>(new SyncScheduler(nullptr, &runner, secrets, nullptr));
    }
    static void networkCameBack(SyncScheduler &scheduler) { scheduler.networkCameBack(); }
};

namespace SyncSchedulerSeam {
std::unique_ptr<SyncScheduler> make(SyncRunner &runner, SecretStore &secrets)
{
    return SyncSchedulerAccess::make(runner, secrets);
}

void networkCameBack(SyncScheduler &scheduler)
{
    SyncSchedulerAccess::networkCameBack(scheduler);
}
}
