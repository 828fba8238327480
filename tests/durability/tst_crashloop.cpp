// A save killed at any moment leaves the data file as one whole version:
// a child saves a full list again and again and is killed with SIGKILL at
// random moments; after each kill the file must load whole as a version the
// child wrote. Each save writes the side file of the tasks' UIDs after the
// data file, as the program does: it too must read whole, as the version of
// the data file or the one before. Prints how many kills landed inside a save.
#include "CrashState.h"
#include "platform/DurableFile.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/UidFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int Rows = 65535;
// Enough kills to meet every phase of a save many times; the time bound keeps
// a slow machine from running for ever (it then reports fewer kills).
constexpr int WantedKills = 1000;
constexpr qint64 TimeBoundMs = 150'000;

using Ns = std::chrono::nanoseconds;
std::int64_t nsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<Ns>(std::chrono::steady_clock::now() - t).count();
}

// Every row's text begins with the version in ten digits, so a new version
// is written over the old one in place: the child spends its time saving,
// not making rows.
constexpr int VersionDigits = 10;
QByteArray versionStem(std::uint64_t v) { return QByteArray::number(qulonglong(v)).rightJustified(VersionDigits, '0') + ':'; }

// The rows' texts, one after the other in one block the rows point into.
struct VersionRows {
    QByteArray block;
    QList<TaskRow> rows;
    QList<qsizetype> starts;

    VersionRows()
    {
        for (int i = 0; i < Rows; ++i) {
            starts << block.size();
            block += versionStem(0) + QByteArray::number(i);
        }
        block.detach();
        for (int i = 0; i < Rows; ++i) {
            const qsizetype end = i + 1 < Rows ? starts[i + 1] : block.size();
            TaskRow row;
            row.Caption = QByteArray::fromRawData(block.constData() + starts[i], end - starts[i]);
            row.SubItems = {"", "", ""};
            rows << row;
        }
    }
    void setVersion(std::uint64_t v)
    {
        const QByteArray stem = versionStem(v);
        // The rows point into this very block; nothing else holds it, so
        // writing to it changes them and copies nothing.
        char *data = block.data();
        for (qsizetype start : std::as_const(starts))
            std::memcpy(data + start, stem.constData(), VersionDigits);
    }
};

// The version a whole file holds; none when any row breaks the pattern.
std::optional<std::uint64_t> versionOf(const TaskModel &model)
{
    if (model.count() != Rows)
        return std::nullopt;
    const QByteArray first = model.row(0).Caption;
    const qsizetype colon = first.indexOf(':');
    bool ok = false;
    const std::uint64_t v = first.left(colon).toULongLong(&ok);
    if (!ok || colon < 0)
        return std::nullopt;
    const QByteArray stem = versionStem(v);
    for (int i = 0; i < model.count(); ++i)
        if (model.row(i).Caption != stem + QByteArray::number(i))
            return std::nullopt;
    return v;
}

QString sidePath(const QString &data) { return QFileInfo(data).path() + QLatin1Char('/') + UidFile::FileName; }

// The side file for the rows just saved, as the core writes it; its first
// entry's kept VTODO names the version.
void saveSide(const QString &data, const TaskModel &model, std::uint64_t version)
{
    static QList<QByteArray> uids;
    if (uids.isEmpty())
        for (int i = 0; i < Rows; ++i)
            uids << QByteArray("uid-") + QByteArray::number(i);
    const QByteArray written = TaskFile::Serialize(model.rows());
    const QList<QByteArrayView> records = TaskFile::RowRecords(written);
    UidFile::Contents contents;
    contents.entries.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        contents.entries.append({uids[i], UidFile::Hash64(records[i]), UidFile::Hash64(model.row(i).Caption),
                                 i == 0 ? versionStem(version) : QByteArray(), {}});
    TaskFile::ReplaceFile(sidePath(data), UidFile::Serialize(contents));
}

// The version a side file holds; none when it does not read whole.
std::optional<std::uint64_t> sideVersionOf(const QString &data)
{
    QByteArray bytes;
    if (DurableFile::ReadRegular(sidePath(data), &bytes) != DurableFile::ReadResult::Read)
        return std::nullopt;
    const UidFile::Parsed parsed = UidFile::Parse(bytes);
    if (parsed.result != UidFile::ReadResult::Read || parsed.contents.entries.size() != Rows)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t v = parsed.contents.entries[0].keptTodo.chopped(1).toULongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// The child: saves version after version until it is killed.
[[noreturn]] void saveForEver(const QString &path, CrashState *state, VersionRows &made)
{
    TaskModel model;
    for (std::uint64_t version = state->committed + 1;; ++version) {
        const auto began = std::chrono::steady_clock::now();
        made.setVersion(version);
        model.replaceAll(made.rows);
        state->writing = version;
        state->inSave = 1;
        const auto saving = std::chrono::steady_clock::now();
        try {
            TaskFile::Save(model, path);
            saveSide(path, model, version);
        } catch (...) {
            ::_exit(3);
        }
        state->saveNs = nsSince(saving);
        state->inSave = 0;
        state->committed = version;
        state->roundNs = nsSince(began);
    }
}

void sleepNs(std::int64_t ns) { std::this_thread::sleep_for(Ns(ns)); }
}

class TestCrashLoop : public QObject {
    Q_OBJECT

private slots:
    void killedSavesLeaveOneWholeVersion()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Tidemarkpost.dat"));
        void *map = ::mmap(nullptr, sizeof(CrashState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        QVERIFY(map != MAP_FAILED);
        auto *state = new (map) CrashState{};

        // Version 0 is there before the first kill: the file is never missing.
        VersionRows made;
        {
            TaskModel model;
            model.replaceAll(made.rows);
            TaskFile::Save(model, data);
            saveSide(data, model, 0);
        }

        int kills = 0, aimed = 0, insideSave = 0, leftTemporary = 0, newVersions = 0, leftSideTemporary = 0,
            sideBehind = 0;
        std::uint64_t lastSeen = 0;
        QElapsedTimer clock;
        clock.start();
        while (kills < WantedKills && clock.elapsed() < TimeBoundMs) {
            const std::uint64_t before = state->committed;
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0)
                saveForEver(data, state, made);

            int status = 0;
            const auto childEnded = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
            QElapsedTimer waiting;
            waiting.start();
            if (kills == 0) {
                // The first child runs two whole saves, to learn how long they take.
                while (state->committed < before + 2) {
                    QVERIFY2(!childEnded(), "the saving child ended on its own");
                    QVERIFY2(waiting.elapsed() < 60'000, "the saving child made no progress");
                    sleepNs(1'000'000);
                }
            }
            if (kills % 4 != 3) {
                // Most kills are aimed into a save: wait until one has begun,
                // then anywhere within three times what a save takes (the
                // child shares the processors, so it is often slower).
                ++aimed;
                while (!(state->inSave && state->writing > before)) {
                    QVERIFY2(!childEnded(), "the saving child ended on its own");
                    QVERIFY2(waiting.elapsed() < 60'000, "the saving child made no progress");
                    sleepNs(100'000);
                }
                sleepNs(std::int64_t(QRandomGenerator::global()->bounded(3.0 * double(state->saveNs.load()))));
            } else {
                // The rest anywhere in one and a half rounds from the start.
                sleepNs(std::int64_t(QRandomGenerator::global()->bounded(double(state->roundNs.load()) * 1.5)));
            }
            ::kill(pid, SIGKILL);
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ++kills;
            const bool wasInSave = state->inSave;
            insideSave += wasInSave;

            const QString prefix = DurableFile::LeftoverPrefix(data);
            const QString sidePrefix = DurableFile::LeftoverPrefix(sidePath(data));
            if (!QDir(dir.path()).entryList({prefix + QStringLiteral("*")}, QDir::Files).isEmpty())
                ++leftTemporary;
            if (!QDir(dir.path()).entryList({sidePrefix + QStringLiteral("*")}, QDir::Files).isEmpty())
                ++leftSideTemporary;

            TaskModel model;
            QCOMPARE(TaskFile::Load(model, data), TaskFile::LoadResult::Loaded);
            const std::optional<std::uint64_t> whole = versionOf(model);
            QVERIFY2(whole, qPrintable(QStringLiteral("kill %1: the file is no whole version").arg(kills)));
            const std::uint64_t v = *whole;
            const std::uint64_t committed = state->committed, writing = state->writing;
            // The last version whose save returned, or the one under way
            // when its rename was done but not yet reported.
            QVERIFY2(v == committed || (wasInSave && v == writing),
                     qPrintable(QStringLiteral("kill %1: file holds %2, saver committed %3, was writing %4")
                                    .arg(kills).arg(v).arg(committed).arg(writing)));
            QVERIFY(v >= lastSeen);
            // The side file is written after the data file: the same version,
            // or the one before while the data file is newer.
            const std::optional<std::uint64_t> side = sideVersionOf(data);
            QVERIFY2(side && (*side == v || (*side == committed && v == writing && wasInSave)),
                     qPrintable(QStringLiteral("kill %1: the side file holds %2, the data file %3")
                                    .arg(kills).arg(side ? qlonglong(*side) : -1).arg(v)));
            // The program's start clears what a killed save of it left, and
            // writes a side file that is behind again.
            DurableFile::RemoveLeftovers(sidePath(data));
            if (*side != v) {
                ++sideBehind;
                saveSide(data, model, v);
            }
            newVersions += v != lastSeen;
            lastSeen = v;
            // The next child counts on from what the file holds.
            state->committed = v;
            state->inSave = 0;
            QVERIFY(QDir(dir.path()).entryList({prefix + QStringLiteral("*")}, QDir::Files).isEmpty());
        }
        std::printf("crash loop: %d kills in %.1f s (%d aimed into a save), %d landed inside a save, "
                    "%d of them after the new file was begun (a half-written temporary file was left); "
                    "%d times the file had moved on to a newer version; a save took %.1f ms; "
                    "the side file was left half-written %d times and one version behind %d times\n",
                    kills, clock.elapsed() / 1000.0, aimed, insideSave, leftTemporary, newVersions,
                    state->saveNs / 1e6, leftSideTemporary, sideBehind);
        std::fflush(stdout);
        if (kills < WantedKills)
            qWarning("the time bound ended the loop after %d of %d kills (a busy machine)", kills, WantedKills);
        ::munmap(map, sizeof(CrashState));
    }
};

QTEST_GUILESS_MAIN(TestCrashLoop)
#include "tst_crashloop.moc"
