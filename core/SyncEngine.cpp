#include "core/SyncEngine.h"
#include "core/Organizer.h"
#include "platform/Clock.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {
// Writes out at once; more only queue in the client.
constexpr int MaxInFlight = 4;
// The side file is written after this many results, or this long after the
// last write, whichever comes first: a repeated request is safe, so a crash
// costs at most repeating these.
constexpr int WriteEveryResults = 200;
constexpr qint64 WriteEveryMs = 1000;

using Synced = UidFile::SyncedFields;

Synced syncedOf(const TaskRow &row)
{
    return {row.Caption, row.Checked, row.SubItems.value(TaskRow::Termin), row.SubItems.value(TaskRow::AlarmDate),
            row.SubItems.value(TaskRow::AlarmTime)};
}

void matchBell(TaskRow &row)
{
    row.ImageIndex = !RowTexts::HasAlarm(row) ? TaskRow::NoAlarm : row.Checked ? TaskRow::BellGrey : TaskRow::BellYellow;
}

TaskRow rowOf(const Synced &f)
{
    TaskRow row;
    row.Caption = f.text;
    row.Checked = f.done;
    row.SubItems[TaskRow::Termin] = f.due;
    row.SubItems[TaskRow::AlarmDate] = f.alarmDate;
    row.SubItems[TaskRow::AlarmTime] = f.alarmTime;
    matchBell(row);
    return row;
}

// The fields a merge compares, each as a value: a date in another regional
// form is the same date.
enum Field { Text, Done, Due, Alarm, FieldCount };

QString fieldValue(const TaskRow &row, int field)
{
    switch (field) {
    case Text:
        return QString::fromLatin1(row.Caption.toHex());
    case Done:
        return row.Checked ? QStringLiteral("1") : QStringLiteral("0");
    case Due:
        if (const std::optional<QDate> day = RowTexts::DueDate(row))
            return day->toString(Qt::ISODate);
        return QLatin1Char('\t') + RowTexts::DueText(row);
    default:
        if (!RowTexts::HasAlarm(row))
            return {};
        if (const std::optional<QDateTime> moment = RowTexts::ReadAlarmMoment(row))
            return moment->toString(Qt::ISODate);
        return QLatin1Char('\t') + RowTexts::AlarmDateText(row) + QLatin1Char('\t') + RowTexts::AlarmTimeText(row);
    }
}

bool sameFields(const TaskRow &a, const TaskRow &b)
{
    for (int f = 0; f < FieldCount; ++f)
        if (fieldValue(a, f) != fieldValue(b, f))
            return false;
    return true;
}

void takeField(TaskRow &to, const TaskRow &from, int field)
{
    switch (field) {
    case Text:
        to.Caption = from.Caption;
        break;
    case Done:
        to.Checked = from.Checked;
        break;
    case Due:
        to.SubItems[TaskRow::Termin] = from.SubItems.value(TaskRow::Termin);
        break;
    default:
        to.SubItems[TaskRow::AlarmDate] = from.SubItems.value(TaskRow::AlarmDate);
        to.SubItems[TaskRow::AlarmTime] = from.SubItems.value(TaskRow::AlarmTime);
        break;
    }
    matchBell(to);
}

// The item's name in the list: the UID itself when it is a plain file
// name, else a digest of it (a UID may hold anything, "/" and "%" too).
QUrl newHref(const QUrl &list, const QByteArray &uid)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    QString name = QString::fromLatin1(uid);
    if (!plain.match(name).hasMatch())
        name = QString::fromLatin1(QCryptographicHash::hash(uid, QCryptographicHash::Sha1).toHex());
    QUrl base = list;
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base.resolved(QUrl(name + QStringLiteral(".ics")));
}

QByteArray key(const QUrl &url) { return url.toEncoded(); }

QString fieldsKey(const TaskRow &row)
{
    QString k;
    for (int f = 0; f < FieldCount; ++f)
        k += fieldValue(row, f) + QLatin1Char('\n');
    return k;
}

// The server's answer to our write is on record: its ETag. A base without
// one is what we sent (or last agreed on) with the answer still to come.
bool confirmed(const Organizer::SyncState &st) { return st.synced && !st.etag.isEmpty(); }
}

struct SyncEngine::State {
    SyncEngine &engine;
    Organizer &org;
    CalDavClient client;
    QString password;
    std::function<bool(Phase)> hook;
    // Set while the run applies the server's side: those are no changes by
    // the person.
    bool applying = false;

    struct Job {
        enum Kind { Create, Update, Delete } kind = Create;
        TaskId id = NoTask;
        UidFile::Tombstone tomb;
    };
    struct Run {
        QList<std::function<void(const SyncReport &)>> waiting;
        SyncReport report;
        qint64 requestsAtStart = 0;
        QUrl list;
        QByteArray newToken;
        int round = 0;
        QList<QUrl> refetch;   // answered 412: changed there since our fetch
        bool again = false;    // a change found deleted there goes again as new
        QSet<TaskId> failed;
        QSet<QByteArray> failedTombs;
        QList<Job> jobs;
        qsizetype next = 0;
        int inFlight = 0;
        CalDavStatus error;
        int resultsSinceWrite = 0;
        QElapsedTimer sinceWrite;
        bool stopped = false;   // by the phase hook
    };
    std::unique_ptr<Run> run;

    State(SyncEngine &e, Organizer &o) : engine(e), org(o) {}

    void start();
    void listed(bool full, const QList<CalDavItemRef> &changed, const QList<QUrl> &deleted, qsizetype serverCount);
    void merge(const QList<CalDavItem> &items, QList<QUrl> deleted, bool full, qsizetype serverCount);
    void push();
    void pump();
    void result();
    void afterPush();
    void catchUp();
    void finish(SyncReport::Outcome outcome, const CalDavStatus &status = {});
    void fail(const CalDavStatus &status) { finish(SyncReport::Failed, status); }
    bool pendingHere() const;
    bool proceed(Phase phase)
    {
        if (!hook || hook(phase))
            return true;
        // As if killed: nothing more is sent or written.
        run->stopped = true;
        CalDavStatus stopped;
        stopped.kind = CalDavStatus::BadResponse;
        stopped.message = QStringLiteral("run stopped");
        finish(SyncReport::Failed, stopped);
        return false;
    }
};

SyncEngine::SyncEngine(Organizer &organizer, QObject *parent)
    : QObject(parent), m_organizer(organizer), m_state(std::make_unique<State>(*this, organizer))
{
    connect(&m_organizer.Tasks(), &TaskModel::revised, this, [this] {
        if (!m_state->applying)
            emit localChangesPending();
    });
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::setAccount(const SyncAccount &account, const QString &password)
{
    m_account = account;
    m_state->password = password;
    m_state->client.setCredentials(account.user, password);
}

CalDavClient &SyncEngine::client()
{
    return m_state->client;
}

bool SyncEngine::isRunning() const
{
    return m_state->run != nullptr;
}

void SyncEngine::setPhaseHook(std::function<bool(Phase)> hook)
{
    m_state->hook = std::move(hook);
}

void SyncEngine::run(std::function<void(const SyncReport &)> done)
{
    if (m_state->run) {
        if (done)
            m_state->run->waiting.append(std::move(done));
        return;
    }
    m_state->run = std::make_unique<State::Run>();
    if (done)
        m_state->run->waiting.append(std::move(done));
    // Always from the event loop: the caller's code after run() comes first.
    QMetaObject::invokeMethod(this, [this] { m_state->start(); }, Qt::QueuedConnection);
}

QDateTime SyncEngine::lastSuccess() const
{
    const UidFile::ListState &list = m_organizer.SyncList();
    if (list.lastSuccessMs <= 0 || (m_account.isOn() && list.url != key(m_account.list)))
        return {};
    return QDateTime::fromMSecsSinceEpoch(list.lastSuccessMs, Qt::UTC);
}

// --- One run ------------------------------------------------------------------

bool SyncEngine::State::pendingHere() const
{
    for (const UidFile::Tombstone &t : org.SyncList().tombstones)
        if (!t.href.isEmpty())
            return true;
    const TaskModel &tasks = org.Tasks();
    for (int i = 0; i < tasks.count(); ++i) {
        const Organizer::SyncState st = org.TaskSyncState(tasks.id(i));
        if (st.href.isEmpty() || !st.synced || st.etag.isEmpty() || !sameFields(tasks.row(i), rowOf(*st.synced)))
            return true;
    }
    return false;
}

void SyncEngine::State::start()
{
    const SyncAccount &account = engine.m_account;
    if (!account.isOn() || (!account.user.isEmpty() && password.isEmpty())) {
        finish(SyncReport::NotSetUp);
        return;
    }
    run->requestsAtStart = client.requestsSent();
    run->list = account.list;
    if (org.SyncList().url != key(account.list))
        org.StartSyncList(key(account.list));
    client.collectionState(run->list, [this](const CalDavCollectionState &state) {
        if (!state.status.ok())
            return fail(state.status);
        const QByteArray token = state.syncToken.toUtf8();
        const QByteArray stored = org.SyncList().syncToken;
        if (!token.isEmpty() && token == stored && !pendingHere())
            return finish(SyncReport::Done);
        const auto fullListing = [this, token] {
            client.listEtags(run->list, [this, token](const CalDavListing &listing) {
                if (!listing.status.ok())
                    return fail(listing.status);
                run->newToken = token;
                listed(true, listing.items, {}, listing.items.size());
            });
        };
        if (stored.isEmpty() || token.isEmpty())
            return fullListing();
        client.changesSince(run->list, QString::fromUtf8(stored), [this, fullListing](const CalDavChanges &changes) {
            if (changes.status.kind == CalDavStatus::RefusedSyncToken)
                return fullListing();
            if (!changes.status.ok())
                return fail(changes.status);
            run->newToken = changes.syncToken.toUtf8();
            listed(false, changes.changed, changes.deleted, -1);
        });
    });
}

void SyncEngine::State::listed(bool full, const QList<CalDavItemRef> &changed, const QList<QUrl> &deletedThere,
                               qsizetype serverCount)
{
    // What the side file knows of each item: unchanged ones are not fetched
    // (our own writes come back this way after every run).
    QHash<QByteArray, QByteArray> known;
    QSet<QByteArray> synced;
    const TaskModel &tasks = org.Tasks();
    for (int i = 0; i < tasks.count(); ++i) {
        const Organizer::SyncState st = org.TaskSyncState(tasks.id(i));
        if (st.href.isEmpty())
            continue;
        if (st.synced) {
            known.insert(st.href, st.etag);
            synced.insert(st.href);
        }
    }
    for (const UidFile::Tombstone &t : org.SyncList().tombstones)
        if (!t.href.isEmpty())
            known.insert(t.href, t.etag);

    QList<QUrl> fetch;
    QList<QUrl> deleted = deletedThere;
    QSet<QByteArray> listedThere;
    for (const CalDavItemRef &ref : changed) {
        const QByteArray href = key(ref.url);
        listedThere.insert(href);
        const auto it = known.constFind(href);
        if (it == known.cend() || it->isEmpty() || *it != ref.etag.toUtf8())
            fetch.append(ref.url);
    }
    if (full) {
        // Known items the listing lacks were deleted there.
        for (const QByteArray &href : std::as_const(synced))
            if (!listedThere.contains(href))
                deleted.append(QUrl::fromEncoded(href));
        for (const UidFile::Tombstone &t : org.SyncList().tombstones)
            if (!t.href.isEmpty() && !listedThere.contains(t.href))
                deleted.append(QUrl::fromEncoded(t.href));
    }
    if (fetch.isEmpty()) {
        merge({}, deleted, full, serverCount);
        return;
    }
    client.fetch(run->list, fetch, [this, deleted, full, serverCount](const CalDavItems &items) mutable {
        if (!items.status.ok())
            return fail(items.status);
        deleted += items.missing;
        if (!proceed(Phase::Fetched))
            return;
        merge(items.items, deleted, full, serverCount);
    });
}

void SyncEngine::State::merge(const QList<CalDavItem> &items, QList<QUrl> deleted, bool full, qsizetype serverCount)
{
    SyncReport &report = run->report;
    TaskModel &tasks = org.Tasks();
    QHash<QByteArray, TaskId> byHref;
    int syncedHere = 0;
    for (int i = 0; i < tasks.count(); ++i) {
        const Organizer::SyncState st = org.TaskSyncState(tasks.id(i));
        if (!st.href.isEmpty())
            byHref.insert(st.href, tasks.id(i));
        syncedHere += confirmed(st);
    }

    // A list emptied on the server while tasks were in step with it is a
    // fault there (another client, a restore), never a wish to delete all.
    if (syncedHere >= 2 && run->round == 0) {
        bool emptied = false;
        if (full) {
            emptied = serverCount == 0;
        } else if (items.isEmpty()) {
            int gone = 0;
            for (const QUrl &url : std::as_const(deleted)) {
                const TaskId id = byHref.value(key(url), NoTask);
                gone += id != NoTask && confirmed(org.TaskSyncState(id));
            }
            emptied = gone >= syncedHere;
        }
        if (emptied)
            return finish(SyncReport::ServerEmptied);
    }

    const auto tombstoneOf = [this](const QByteArray &href, const QByteArray &uid) -> std::optional<UidFile::Tombstone> {
        for (const UidFile::Tombstone &t : org.SyncList().tombstones)
            if ((!href.isEmpty() && t.href == href) || (!uid.isEmpty() && t.uid == uid))
                return t;
        return std::nullopt;
    };
    // Rows an older data file brought back of tasks deleted here (they took
    // the tombstone's UID at start-up).
    QSet<TaskId> deletedHere;
    for (const UidFile::Tombstone &t : org.SyncList().tombstones)
        if (const TaskId id = org.TaskByUid(t.uid); id != NoTask)
            deletedHere.insert(id);

    // Tasks never sent, by their fields: an item unknown here that reads
    // the same is taken as theirs rather than brought in beside them. That
    // is the task itself when its UID was lost (a data file written and
    // the side file not, the process killed between), or the same task
    // written on two machines.
    std::optional<QMultiHash<QString, TaskId>> unsent;
    const auto unsentLike = [&](const TaskRow &row, const QSet<TaskId> &taken) -> TaskId {
        if (!unsent) {
            unsent.emplace();
            for (int i = tasks.count() - 1; i >= 0; --i) {
                const TaskId id = tasks.id(i);
                const Organizer::SyncState st = org.TaskSyncState(id);
                if (st.href.isEmpty() && !st.synced && !deletedHere.contains(id))
                    unsent->insert(fieldsKey(tasks.row(i)), id);
            }
        }
        for (auto it = unsent->find(fieldsKey(row)); it != unsent->end() && it.key() == fieldsKey(row); ++it)
            if (!taken.contains(*it))
                return *it;
        return NoTask;
    };

    Organizer::ServerChanges changes;
    QSet<TaskId> touched;
    for (const CalDavItem &item : items) {
        TodoMapping::ReadTodo read;
        // A repeating task, or no task at all: it stays there as it is,
        // and is never deleted there for not being here.
        if (TodoMapping::Read(item.data, read) != TodoMapping::Refusal::None)
            continue;
        const QByteArray href = key(item.url);
        const QByteArray etag = item.etag.toUtf8();
        const Organizer::SyncState there{href, etag, syncedOf(read.row)};
        TaskId id = byHref.value(href, NoTask);
        if (id == NoTask && !read.uid.isEmpty())
            id = org.TaskByUid(read.uid);
        if (deletedHere.contains(id))
            id = NoTask;
        if (id != NoTask && !touched.contains(id)) {
            touched.insert(id);
            const TaskRow here = tasks.row(tasks.indexOf(id));
            const Organizer::SyncState st = org.TaskSyncState(id);
            TaskRow merged = here;
            bool conflict = false;
            if (!st.synced) {
                // No common base (both sides had it before any sync, or our
                // first write's answer never came): equal is agreement.
                conflict = !sameFields(here, read.row);
            } else {
                const TaskRow base = rowOf(*st.synced);
                for (int f = 0; f < FieldCount; ++f) {
                    const QString h = fieldValue(here, f), b = fieldValue(base, f), s = fieldValue(read.row, f);
                    if (s == b || s == h)
                        continue;
                    if (h == b)
                        takeField(merged, read.row, f);
                    else
                        conflict = true;
                }
            }
            if (conflict) {
                // Both kept: the server's stays this task, ours goes out as
                // a new one (with what its VTODO kept besides).
                changes.changed.append({id, {read.row, {}, read.keptTodo, there}});
                changes.added.append({here, {}, org.KeptTodo(id), {}});
                ++report.conflicts;
                ++report.changedHere;
                continue;
            }
            if (!sameFields(merged, here))
                ++report.changedHere;
            changes.changed.append({id, {merged, {}, read.keptTodo, there}});
            continue;
        }
        if (id != NoTask)
            continue;
        if (const auto tomb = tombstoneOf(href, read.uid)) {
            if (tomb->etag == etag)
                continue;   // unchanged there: our delete goes out
            // Its ETag is not the tombstone's when the answer to our last
            // write was never recorded (a run cut short); the item is still
            // unchanged there when it reads as the task did when deleted.
            if (tomb->fieldsHash != 0 && UidFile::FieldsHash(syncedOf(read.row)) == tomb->fieldsHash) {
                org.SetTombstoneEtag(tomb->uid, etag);
                continue;
            }
            org.DropTombstone(tomb->uid);   // changed there: the server's comes back
            const TaskId back = org.TaskByUid(tomb->uid);
            if (deletedHere.contains(back)) {
                touched.insert(back);
                changes.changed.append({back, {read.row, {}, read.keptTodo, there}});
                ++report.changedHere;
                continue;
            }
        }
        if (const TaskId same = unsentLike(read.row, touched); same != NoTask) {
            touched.insert(same);
            changes.changed.append({same, {tasks.row(tasks.indexOf(same)), read.uid, read.keptTodo, there}});
            continue;
        }
        changes.added.append({read.row, read.uid, read.keptTodo, there});
        ++report.addedHere;
    }
    for (const QUrl &url : std::as_const(deleted)) {
        const QByteArray href = key(url);
        if (const auto tomb = tombstoneOf(href, {})) {
            org.SettleTombstone(tomb->uid);   // deleted on both sides
            continue;
        }
        const TaskId id = byHref.value(href, NoTask);
        if (id == NoTask || touched.contains(id))
            continue;
        const Organizer::SyncState st = org.TaskSyncState(id);
        if (!confirmed(st))
            continue;   // our write may not have arrived: it goes again
        if (sameFields(tasks.row(tasks.indexOf(id)), rowOf(*st.synced))) {
            changes.removed.append(id);
            ++report.deletedHere;
        } else {
            // Changed here: sent again as new (no ETag: only where none is),
            // still merged against what both sides last agreed on.
            org.SetTaskSyncState(id, {st.href, {}, st.synced});
        }
    }
    for (const TaskId id : std::as_const(deletedHere)) {
        if (org.Tasks().indexOf(id) < 0 || !tombstoneOf({}, org.TaskUid(id)))
            continue;
        changes.removed.append(id);
        ++report.deletedHere;
    }
    if (!changes.added.isEmpty() || !changes.changed.isEmpty() || !changes.removed.isEmpty()) {
        applying = true;
        org.ApplyServerChanges(changes);
        applying = false;
    }
    push();
}

void SyncEngine::State::push()
{
    run->jobs.clear();
    run->next = 0;
    run->refetch.clear();
    run->again = false;
    bool recorded = false;
    const TaskModel &tasks = org.Tasks();
    for (int i = 0; i < tasks.count(); ++i) {
        const TaskId id = tasks.id(i);
        if (run->failed.contains(id))
            continue;
        Organizer::SyncState st = org.TaskSyncState(id);
        if (st.href.isEmpty()) {
            // What goes out is the base until the answer comes: a run killed
            // before recording it, and an edit here after, then merge as an
            // edit against it, not as a conflict with our own write.
            st.href = key(newHref(run->list, org.TaskUid(id)));
            if (!st.synced)
                st.synced = syncedOf(tasks.row(i));
            org.SetTaskSyncState(id, st);
            recorded = true;
        }
        if (!confirmed(st))
            run->jobs.append({Job::Create, id, {}});
        else if (!sameFields(tasks.row(i), rowOf(*st.synced)))
            run->jobs.append({Job::Update, id, {}});
    }
    for (const UidFile::Tombstone &t : org.SyncList().tombstones)
        if (!t.href.isEmpty() && !run->failedTombs.contains(t.uid))
            run->jobs.append({Job::Delete, NoTask, t});
    // A new task's address is on the disk before its PUT: after a crash the
    // next run finds the item under it instead of making a second one.
    if (recorded && !org.WriteSyncState()) {
        CalDavStatus status;
        status.kind = CalDavStatus::Rejected;
        status.message = QStringLiteral("the side file could not be written; nothing sent");
        return fail(status);
    }
    run->sinceWrite.start();
    if (!proceed(Phase::Recorded))
        return;
    if (run->jobs.isEmpty())
        return afterPush();
    pump();
}

void SyncEngine::State::pump()
{
    while (run->inFlight < MaxInFlight && run->next < run->jobs.size() && run->error.ok()) {
        const Job job = run->jobs[run->next++];
        if (job.kind == Job::Delete) {
            ++run->inFlight;
            const QUrl url = QUrl::fromEncoded(job.tomb.href);
            client.remove(url, QString::fromUtf8(job.tomb.etag), [this, job, url](const CalDavStatus &status) {
                if (status.ok() || status.kind == CalDavStatus::NotFound) {
                    org.SettleTombstone(job.tomb.uid);
                    run->report.deletedThere += status.ok();
                } else if (status.kind == CalDavStatus::PreconditionFailed && run->round == 0) {
                    run->refetch.append(url);   // changed there: it comes back
                } else {
                    run->failedTombs.insert(job.tomb.uid);
                    if (status.kind != CalDavStatus::PreconditionFailed)
                        run->error = status;
                }
                result();
            });
            continue;
        }
        const int i = org.Tasks().indexOf(job.id);
        if (i < 0)
            continue;   // deleted meanwhile: its tombstone goes next run
        const TaskRow sent = org.Tasks().row(i);
        const QByteArray uid = org.TaskUid(job.id);
        const Organizer::SyncState st = org.TaskSyncState(job.id);
        const TodoMapping::WrittenTodo written =
                TodoMapping::Write(sent, uid, org.KeptTodo(job.id), Clock::now().toUTC());
        const QUrl url = QUrl::fromEncoded(st.href);
        const QString etag = job.kind == Job::Create ? QString() : QString::fromUtf8(st.etag);
        ++run->inFlight;
        client.put(url, written.keptTodo, etag, [this, job, sent, written, url](const CalDavWrite &w) {
            if (w.status.ok()) {
                // What was sent is the new base, whatever the person did
                // meanwhile: that goes with the next run.
                Organizer::SyncState now{key(url), w.etag.toUtf8(), syncedOf(sent)};
                org.SetTaskSyncState(job.id, now, written.keptTodo);
                ++(job.kind == Job::Create ? run->report.addedThere : run->report.changedThere);
            } else if (w.status.kind == CalDavStatus::PreconditionFailed && run->round == 0) {
                run->refetch.append(url);
            } else if (w.status.kind == CalDavStatus::NotFound && job.kind == Job::Update && run->round == 0) {
                // Deleted there, changed here: it goes again as new, at its
                // address and with what both sides last agreed on, so that a
                // 404 the item did not deserve ends in a 412 and a merge, not
                // in the task twice.
                const Organizer::SyncState st = org.TaskSyncState(job.id);
                org.SetTaskSyncState(job.id, {st.href, {}, st.synced});
                run->again = true;
            } else {
                run->failed.insert(job.id);
                if (w.status.kind != CalDavStatus::PreconditionFailed)
                    run->error = w.status;
            }
            result();
        });
        if (hook)
            hook(Phase::Sent);
    }
    if (run->inFlight == 0 && (run->next >= run->jobs.size() || !run->error.ok()))
        afterPush();
}

void SyncEngine::State::result()
{
    --run->inFlight;
    if (++run->resultsSinceWrite >= WriteEveryResults || run->sinceWrite.elapsed() >= WriteEveryMs) {
        org.WriteSyncState();
        run->resultsSinceWrite = 0;
        run->sinceWrite.restart();
    }
    pump();
}

void SyncEngine::State::afterPush()
{
    if (!run->error.ok())
        return fail(run->error);
    if (run->round > 0 || (run->refetch.isEmpty() && !run->again))
        return catchUp();
    // Changed there between our fetch and our write: fetched and merged
    // again, once; what still fails waits for the next run.
    run->round = 1;
    if (run->refetch.isEmpty())
        return merge({}, {}, false, -1);
    client.fetch(run->list, run->refetch, [this](const CalDavItems &items) {
        if (!items.status.ok())
            return fail(items.status);
        merge(items.items, items.missing, false, -1);
    });
}

void SyncEngine::State::catchUp()
{
    const SyncReport &r = run->report;
    if (run->newToken.isEmpty() || r.addedThere + r.changedThere + r.deletedThere == 0)
        return finish(SyncReport::Done);
    // The token from before our writes would not do: a server may leave out
    // of the changes since it an item made and deleted after it, and so hide
    // the delete of a task we sent in this run. The changes since it are our
    // own writes, unless another client wrote meanwhile: then the next run
    // starts from the older token and fetches those.
    client.changesSince(run->list, QString::fromUtf8(run->newToken), [this](const CalDavChanges &changes) {
        if (changes.status.ok()) {
            QHash<QByteArray, QByteArray> ours;
            const TaskModel &tasks = org.Tasks();
            for (int i = 0; i < tasks.count(); ++i) {
                const Organizer::SyncState st = org.TaskSyncState(tasks.id(i));
                if (st.synced && !st.etag.isEmpty())
                    ours.insert(st.href, st.etag);
            }
            bool onlyOurs = true;
            for (const CalDavItemRef &ref : changes.changed)
                onlyOurs = onlyOurs && ours.value(key(ref.url)) == ref.etag.toUtf8();
            for (const QUrl &url : changes.deleted)
                onlyOurs = onlyOurs && !ours.contains(key(url));
            if (onlyOurs)
                run->newToken = changes.syncToken.toUtf8();
        }
        finish(SyncReport::Done);
    });
}

void SyncEngine::State::finish(SyncReport::Outcome outcome, const CalDavStatus &status)
{
    std::unique_ptr<Run> done = std::move(run);
    SyncReport report = done->report;
    report.outcome = outcome;
    report.status = status;
    report.requests = int(client.requestsSent() - done->requestsAtStart);
    report.finishedAt = Clock::now().toUTC();
    if (outcome == SyncReport::Done) {
        if (!done->newToken.isEmpty() && done->newToken != org.SyncList().syncToken)
            org.SetSyncToken(done->newToken);
        org.SetLastSyncSuccess(report.finishedAt);
    }
    if (outcome != SyncReport::NotSetUp && !done->stopped)
        org.WriteSyncState();
    client.closeIdleConnections();
    emit engine.finished(report);
    for (const auto &callback : std::as_const(done->waiting))
        callback(report);
}
