// The task data file: its bytes, reading damaged and foreign files, and
// saving without ever leaving a half-written or lost file behind.
#include "platform/FileLock.h"
#include "platform/TextCodec.h"
#include "platform/Errors.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace TestSupport;

namespace {
TaskRow makeRow(const QByteArray &caption, bool done = false, qint32 image = -1, TaskRow::SubTexts subs = {"", "", ""})
{
    TaskRow r;
    r.Caption = caption;
    r.Checked = done;
    r.ImageIndex = image;
    r.SubItems = std::move(subs);
    return r;
}

QByteArray magicAndCount(quint16 n)
{
    return QByteArray("TidemarkpostData", 16) + QByteArray(1, char(n & 0xff)) + QByteArray(1, char(n >> 8));
}
}

class TestTaskFile : public QObject {
    Q_OBJECT

public:
    // How another program changes the data file.
    enum Change { Replaced, InPlace, Removed };
    Q_ENUM(Change)

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Tidemarkpost.dat")); }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void bytesOfTheKnownExamples()
    {
        QCOMPARE(TaskFile::Serialize({}), magicAndCount(0));
        QCOMPARE(TaskFile::Serialize({}).size(), 18);
        const QByteArray abc = QByteArray::fromHex("0300" "00" "ffffffff" "0300" "616263" "0000" "0000" "0000");
        QCOMPARE(TaskFile::Serialize({makeRow("abc")}), magicAndCount(1) + abc);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QList<TaskRow>>("rows");
        QTest::newRow("empty list") << QList<TaskRow>{};
        QTest::newRow("fields") << QList<TaskRow>{
            makeRow("first\r\nsecond line", false, -1, {"17.05.2024", "", ""}),
            makeRow("done with alarm", true, 1, {"", "18.05.2024", "07:30:00"}),
            makeRow("", false, 0, {"", "", ""}),
        };
        QTest::newRow("8-bit bytes") << QList<TaskRow>{makeRow("\x8a\x9e\xe1", false, -1, {"\xe8", "", ""})};
        TaskRow extra = makeRow("x", false, -1, {"a", "b", "c"});
        extra.ExtraSubItems = QByteArray::fromHex("0100 64 0000 0100 65");
        QTest::newRow("extra sub-texts") << QList<TaskRow>{extra};
        QTest::newRow("longest text") << QList<TaskRow>{makeRow(QByteArray(65535, 'x'))};
    }
    void roundTrip()
    {
        QFETCH(QList<TaskRow>, rows);
        const TaskFile::Parsed back = TaskFile::Parse(TaskFile::Serialize(rows));
        QVERIFY(back.complete);
        QCOMPARE(back.rows, rows);
    }

    // Files the reader must take apart carefully: it keeps every complete
    // row, never reads past the end and never trusts a count it cannot back.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("complete");
        const QByteArray one = TaskFile::Serialize({makeRow("abc")}).mid(18);
        QTest::newRow("count promises more rows") << magicAndCount(65535) + one << 1 << false;
        QTest::newRow("cut inside a text") << magicAndCount(2) + one + one.left(12) << 1 << false;
        QTest::newRow("cut inside a length") << magicAndCount(1) + one.left(10) << 0 << false;
        QTest::newRow("no count") << QByteArray("TidemarkpostData\x01", 17) << 0 << false;
        QTest::newRow("length beyond the end") << magicAndCount(1) + QByteArray::fromHex("0300 00 ffffffff ff7f 6162") << 0 << false;
        // The counted rows are read; what follows them makes the file not whole.
        QTest::newRow("bytes after the counted rows") << magicAndCount(1) + one + "trailing junk" << 1 << false;
        QTest::newRow("more rows than counted (a wrapped count)") << magicAndCount(1) + one + one + one << 1 << false;
        QTest::newRow("exactly the counted rows") << magicAndCount(2) + one + one << 2 << true;
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(bool, complete);
        const TaskFile::Parsed parsed = TaskFile::Parse(bytes);
        QCOMPARE(parsed.rows.size(), rows);
        QCOMPARE(parsed.complete, complete);
        for (const TaskRow &r : parsed.rows)
            QCOMPARE(r.Caption, QByteArray("abc"));
    }

    // Files from elsewhere with more than three sub-texts a row: what was
    // read is written back as it was, apart from the bytes after a zero.
    void moreThanThreeSubTextsGoBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray five = magicAndCount(2) + QByteArray::fromHex("0500 00 ffffffff 0100 78 0100 61 0000 0000 0200 6464 0000")
                                + QByteArray::fromHex("0400 01 00000000 0000 0000 0000 0000 0000");
        QTest::newRow("five and four") << five << five;
        QTest::newRow("zero byte in an extra one")
            << magicAndCount(1) + QByteArray::fromHex("0400 00 ffffffff 0000 0000 0000 0000 0300 610062")
            << magicAndCount(1) + QByteArray::fromHex("0400 00 ffffffff 0000 0000 0000 0000 0100 61");
        QByteArray many = magicAndCount(1) + QByteArray::fromHex("ffff 00 ffffffff 0000") + QByteArray(65535 * 2, '\0');
        QTest::newRow("65535 empty ones") << many << many;
    }
    void moreThanThreeSubTextsGoBackUnchanged()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        const TaskFile::Parsed parsed = TaskFile::Parse(file);
        QVERIFY(parsed.complete);
        QCOMPARE(parsed.rows.at(0).SubItems.size(), 3);
        QCOMPARE(TaskFile::Serialize(parsed.rows), saved);
        // Loading borrows the file's bytes instead of copying them.
        writeFile(path(), file);
        TaskModel model;
        QCOMPARE(TaskFile::Load(model, path()), TaskFile::LoadResult::Loaded);
        QCOMPARE(model.rows(), parsed.rows);
        TaskFile::Save(model, path());
        QCOMPARE(readFile(path()), saved);
    }

    void readerDetails()
    {
        // A zero byte ends a text; fewer than three sub-texts are padded;
        // the done flag is its lowest bit.
        const QByteArray rec = QByteArray::fromHex("0100" "03" "00000000" "0500" "6162006364" "0200" "3132");
        const TaskFile::Parsed parsed = TaskFile::Parse(magicAndCount(1) + rec);
        QVERIFY(parsed.complete);
        QCOMPARE(parsed.rows.at(0).Caption, QByteArray("ab"));
        QCOMPARE(parsed.rows.at(0).Checked, true);
        QVERIFY(parsed.rows.at(0).SubItems == (TaskRow::SubTexts{"12", "", ""}));
    }

    void windows1250FileKeepsItsBytes()
    {
        const QByteArray original = readFile(fixture(QStringLiteral("cp1250.dat")));
        writeFile(path(), original);
        TaskModel model;
        QCOMPARE(TaskFile::Load(model, path()), TaskFile::LoadResult::Loaded);
        QCOMPARE(model.count(), 3);
        QCOMPARE(TextCodec::decode(model.row(0).Caption), QStringLiteral("Kúpiť mlieko\r\na chlieb"));
        QCOMPARE(TextCodec::decode(model.row(1).Caption), QStringLiteral("Zavolať ťažkej šéfke"));
        QCOMPARE(model.row(1).Checked, true);
        QCOMPARE(model.row(2).ImageIndex, 0);
        TaskFile::Save(model, path());
        QCOMPARE(readFile(path()), original);
    }

    void loadLeavesTheListAloneWithoutAFile()
    {
        TaskModel model;
        model.appendRow(makeRow("kept"));
        QCOMPARE(TaskFile::Load(model, path()), TaskFile::LoadResult::NoFile);
        QCOMPARE(model.count(), 1);
    }

    void foreignFilesAreRefusedAndKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("magic in lower case") << readFile(fixture(QStringLiteral("lowercase-magic.dat")));
        QTest::newRow("shorter than the magic") << QByteArray("Tidemark");
        QTest::newRow("empty file") << QByteArray();
    }
    void foreignFilesAreRefusedAndKeptAside()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path(), bytes);
        TaskModel model;
        model.appendRow(makeRow("kept"));
        TaskSaver saver(model, path());
        QCOMPARE(saver.Load(), TaskFile::LoadResult::NotADataFile);
        QCOMPARE(model.count(), 1);
        QCOMPARE(readFile(path()), bytes);   // nothing changes until we save

        saver.Save();
        QCOMPARE(readFile(path() + QStringLiteral(".damaged")), bytes);
        QCOMPARE(TaskFile::Parse(readFile(path())).rows.size(), 1);
        saver.Save();   // a copy only before the first save
        QVERIFY(!QFile::exists(path() + QStringLiteral(".damaged.1")));
    }

    void truncatedFileKeepsCompleteRowsAndACopy()
    {
        const QByteArray original = readFile(fixture(QStringLiteral("truncated.dat")));
        writeFile(path(), original);
        writeFile(path() + QStringLiteral(".damaged"), "an older copy");
        TaskModel model;
        TaskSaver saver(model, path());
        QCOMPARE(saver.Load(), TaskFile::LoadResult::Damaged);
        QCOMPARE(model.count(), 2);
        saver.Save();
        QCOMPARE(readFile(path() + QStringLiteral(".damaged")), QByteArray("an older copy"));
        QCOMPARE(readFile(path() + QStringLiteral(".damaged.1")), original);
    }

    void formatLimitsWriteNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("textBytes");
        QTest::newRow("65536 rows") << 65536 << 1;
        QTest::newRow("text of 65536 bytes") << 1 << 65536;
    }
    void formatLimitsWriteNothing()
    {
        QFETCH(int, rows);
        QFETCH(int, textBytes);
        writeFile(path(), magicAndCount(0));
        TaskModel model;
        QList<TaskRow> list(rows, makeRow(QByteArray(textBytes, 'x')));
        model.replaceAll(list);
        QVERIFY_THROWS_EXCEPTION(ERangeError, TaskFile::Save(model, path()));
        QCOMPARE(readFile(path()), magicAndCount(0));
    }

    void openAndCreateFailures()
    {
        TaskModel model;
        model.appendRow(makeRow("abc"));
        const QString full = QFileInfo(path()).absoluteFilePath();

        // Held by another running copy.
        writeFile(path(), magicAndCount(0));
        {
            FileLock other(path(), FileLock::OpenExisting);
            QVERIFY(other.locked());
            try {
                TaskFile::Load(model, path());
                QFAIL("loading a held file succeeded");
            } catch (const EFOpenError &e) {
                QCOMPARE(e.message(), QStringLiteral("Cannot open file ") + full);
            }
            QVERIFY_THROWS_EXCEPTION(EFCreateError, TaskFile::Save(model, path()));
        }
        QCOMPARE(readFile(path()), magicAndCount(0));

        // Unreadable, read-only file and read-only folder, as a user that permissions bind.
        openUp(m_dir.path());
        ::chmod(QFile::encodeName(path()).constData(), 0);
        asUnprivileged([&] { QVERIFY_THROWS_EXCEPTION(EFOpenError, TaskFile::Load(model, path())); });
        // Writable but unreadable: no copy of it can be kept, so no save replaces it.
        ::chmod(QFile::encodeName(path()).constData(), 0222);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        asUnprivileged([&] {
            TaskSaver saver(model, path());
            QVERIFY_THROWS_EXCEPTION(EFOpenError, saver.Save());
        });
        ::chmod(QFile::encodeName(path()).constData(), 0600);
        QCOMPARE(readFile(path()), magicAndCount(0));
        ::chmod(QFile::encodeName(path()).constData(), 0444);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        asUnprivileged([&] {
            try {
                TaskFile::Save(model, path());
                QFAIL("saving over a read-only file succeeded");
            } catch (const EFCreateError &e) {
                QCOMPARE(e.message(), QStringLiteral("Cannot create file ") + full);
            }
        });
        QCOMPARE(readFile(path()), magicAndCount(0));
        ::chmod(QFile::encodeName(path()).constData(), 0666);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0555);
        asUnprivileged([&] { QVERIFY_THROWS_EXCEPTION(EFCreateError, TaskFile::Save(model, path())); });
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        QCOMPARE(readFile(path()), magicAndCount(0));
    }

    // A save that meets a full disk leaves the old file whole and no
    // temporary file, says so once, and the first save after space is freed
    // succeeds. Both a file-size limit and a real small file system.
    void fullDiskLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<bool>("realFileSystem");
        QTest::newRow("file-size limit") << false;
        QTest::newRow("full tmpfs") << true;
    }
    void fullDiskLeavesTheOldFileWhole()
    {
        QFETCH(bool, realFileSystem);
        QString folder = m_dir.path();
        QTemporaryDir mountPoint;
        struct Unmount {
            QByteArray at;
            ~Unmount()
            {
                if (!at.isEmpty())
                    ::umount2(at.constData(), MNT_DETACH);
            }
        } unmount;
        if (realFileSystem) {
            const QByteArray at = QFile::encodeName(mountPoint.path());
            if (::mount("tmpfs", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
                QSKIP("mounting a small tmpfs needs root (CAP_SYS_ADMIN); the file-size limit case still runs");
            unmount.at = at;
            folder = mountPoint.path();
        }
        const QString file = folder + QStringLiteral("/Tidemarkpost.dat");
        const QString filler = folder + QStringLiteral("/filler");
        writeFile(file, magicAndCount(0));

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        const auto makeShortage = [&] {
            if (!realFileSystem) {
                rlimit small = old;
                small.rlim_cur = 4096;
                setrlimit(RLIMIT_FSIZE, &small);
                return;
            }
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        };
        const auto freeSpace = [&] {
            setrlimit(RLIMIT_FSIZE, &old);
            QFile::remove(filler);
        };

        TaskModel model;
        model.replaceAll(QList<TaskRow>(2000, makeRow(QByteArray(100, 'y'))));
        TaskSaver saver(model, file);
        makeShortage();
        QString message;
        try {
            saver.SaveIfChanged();
        } catch (const EWriteError &e) {
            message = e.message();
        }
        bool quietAgain = false;
        try {
            quietAgain = !saver.SaveIfChanged();
        } catch (const Exception &) {
        }
        freeSpace();
        QCOMPARE(message, QStringLiteral("Cannot write file ") + QFileInfo(file).absoluteFilePath());
        QVERIFY(quietAgain);
        QCOMPARE(readFile(file), magicAndCount(0));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u','), QStringLiteral("Tidemarkpost.dat"));

        QVERIFY(saver.SaveIfChanged());
        QCOMPARE(TaskFile::Parse(readFile(file)).rows, model.rows());
    }

    // Special files: no hang on a FIFO, no endless read of /dev/zero; both
    // refused as files that cannot be opened, and never replaced.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("link to /dev/zero") << false;
    }
    void specialFilesAreRefused()
    {
        QFETCH(bool, fifo);
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0644), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path()));
        TaskModel model;
        model.appendRow(makeRow("kept"));
        QVERIFY_THROWS_EXCEPTION(EFOpenError, TaskFile::Load(model, path()));
        QCOMPARE(model.count(), 1);
        QVERIFY_THROWS_EXCEPTION(EFCreateError, TaskFile::Save(model, path()));
        QCOMPARE(QFileInfo(path()).isSymLink(), !fifo);
        QVERIFY(!QFileInfo(path()).isFile());
    }

    // What a save killed half-way leaves beside the file is removed at the
    // next load and never read in its place.
    void leftoversOfACrashedSaveAreRemoved_data()
    {
        QTest::addColumn<bool>("withDataFile");
        QTest::newRow("beside the data file") << true;
        QTest::newRow("first save never finished") << false;
    }
    void leftoversOfACrashedSaveAreRemoved()
    {
        QFETCH(bool, withDataFile);
        const QByteArray real = TaskFile::Serialize({makeRow("real")});
        if (withDataFile)
            writeFile(path(), real);
        const QString leftover = path() + QStringLiteral(".saving-Ab12Cd");
        writeFile(leftover, TaskFile::Serialize({makeRow("half"), makeRow("written")}));
        const QStringList others{QStringLiteral("Tidemarkpost.dat.damaged"), QStringLiteral("Tidemarkpost.dat.saving-notes.txt"),
                                 QStringLiteral("Other.dat.saving-Ab12Cd")};
        for (const QString &name : others)
            writeFile(m_dir.filePath(name), "mine");

        TaskModel model;
        QCOMPARE(TaskFile::Load(model, path()), withDataFile ? TaskFile::LoadResult::Loaded : TaskFile::LoadResult::NoFile);
        QCOMPARE(model.rows(), withDataFile ? QList<TaskRow>{makeRow("real")} : QList<TaskRow>{});
        QVERIFY(!QFile::exists(leftover));
        for (const QString &name : others)
            QCOMPARE(readFile(m_dir.filePath(name)), QByteArray("mine"));
    }

    // A file held by another program at start is never read: while it is
    // held no save replaces it, and the first save after keeps a byte copy of
    // it (never a second name for it or for a link to it) and takes its
    // tasks in. Where the data file is a link, the file it points to is the
    // one kept, and the link stays.
    void unreadFileIsKeptBeforeTheFirstSave_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("plain file") << false;
        QTest::newRow("link into another folder") << true;
    }
    void unreadFileIsKeptBeforeTheFirstSave()
    {
        QFETCH(bool, linked);
        const QByteArray original = TaskFile::Serialize({makeRow("precious"), makeRow("also precious", true, 0, {"", "1.1.2030", "8:00:00"})});
        const QString target = linked ? m_dir.filePath(QStringLiteral("synced/Tidemarkpost.dat")) : path();
        QDir().mkpath(QFileInfo(target).path());
        writeFile(target, original);
        if (linked)
            QVERIFY(QFile::link(target, path()));
        TaskModel model;
        TaskSaver saver(model, path());
        QList<TaskFile::KeptCopy> told;
        saver.setOnKept([&](const TaskFile::KeptCopy &k) { told.append(k); });
        {
            FileLock other(target, FileLock::OpenExisting);
            QVERIFY(other.locked());
            QVERIFY_THROWS_EXCEPTION(EFOpenError, saver.Load());
            QCOMPARE(model.count(), 0);
            QVERIFY_THROWS_EXCEPTION(EFCreateError, saver.Save());   // still held: left alone
            QCOMPARE(readFile(target), original);
        }
        model.appendRow(makeRow("new"));
        saver.Save();

        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].kind, TaskFile::KeptCopy::Outside);
        QCOMPARE(told[0].addedRows, 2);
        const QString copy = told[0].copy;
        QCOMPARE(QFileInfo(copy).path(), QFileInfo(path()).absolutePath());
        QCOMPARE(readFile(copy), original);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(copy).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_nlink, nlink_t(1));
        QCOMPARE(QFileInfo(path()).isSymLink(), linked);
        QCOMPARE(model.rows(), (QList<TaskRow>{makeRow("new"), makeRow("precious"), makeRow("also precious", true, 0, {"", "1.1.2030", "8:00:00"})}));
        QCOMPARE(TaskFile::Parse(readFile(target)).rows, model.rows());

        saver.Save();   // kept once, not at every save
        QCOMPARE(told.size(), 1);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // the data file and one copy
    }

    // A file with more than its counted rows, or cut inside one, loads what
    // can be read and is copied aside, byte for byte, before the first save.
    void damagedFileIsCopiedBeforeTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        const QByteArray one = TaskFile::Serialize({makeRow("abc")}).mid(18);
        QTest::newRow("rows past the count") << magicAndCount(1) + one + one + one << 1;
        QTest::newRow("bytes past the last row") << magicAndCount(1) + one + "\x01\x02" << 1;
        QTest::newRow("cut inside a row") << readFile(fixture(QStringLiteral("truncated.dat"))) << 2;
    }
    void damagedFileIsCopiedBeforeTheFirstSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        writeFile(path(), bytes);
        TaskModel model;
        TaskSaver saver(model, path());
        QList<TaskFile::KeptCopy> told;
        saver.setOnKept([&](const TaskFile::KeptCopy &k) { told.append(k); });
        QCOMPARE(saver.Load(), TaskFile::LoadResult::Damaged);
        QCOMPARE(model.count(), rows);
        QVERIFY(saver.SaveIfChanged());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].kind, TaskFile::KeptCopy::Damaged);
        QCOMPARE(told[0].copy, QFileInfo(path() + QStringLiteral(".damaged")).absoluteFilePath());
        QCOMPARE(readFile(path() + QStringLiteral(".damaged")), bytes);
        QCOMPARE(TaskFile::Parse(readFile(path())).rows, model.rows());
        QVERIFY(TaskFile::Parse(readFile(path())).complete);
    }

    // A file another program replaced or rewrote while we ran is never
    // written over blindly: a version holding tasks the list lacks, or bytes
    // that cannot be read as tasks, is copied aside under a dated name, and
    // the file becomes the union of both lists. A save at exit does the same.
    void outsideVersionIsKeptAndMerged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<bool>("atExit");
        QTest::addColumn<QList<TaskRow>>("merged");
        QTest::addColumn<bool>("copied");
        const TaskRow a = makeRow("a"), b = makeRow("b", true, 0, {"", "2.2.2030", "9:00:00"}), c = makeRow("c");
        const QList<TaskRow> ours{a, b};
        QTest::newRow("replaced by another machine's list") << Replaced << TaskFile::Serialize({c, a}) << false << QList<TaskRow>{a, b, c} << true;
        QTest::newRow("replaced, seen at exit") << Replaced << TaskFile::Serialize({c, a}) << true << QList<TaskRow>{a, b, c} << true;
        QTest::newRow("a task twice there, once here") << Replaced << TaskFile::Serialize({a, a}) << false << QList<TaskRow>{a, b, a} << true;
        QTest::newRow("same task, other done flag") << Replaced << TaskFile::Serialize({makeRow("a", true)}) << false
                                                    << QList<TaskRow>{a, b, makeRow("a", true)} << true;
        QTest::newRow("rewritten in place, same size") << InPlace << TaskFile::Serialize({makeRow("x"), b}) << false
                                                       << QList<TaskRow>{a, b, makeRow("x")} << true;
        QTest::newRow("fewer tasks: nothing of theirs to lose") << Replaced << TaskFile::Serialize({a}) << false << ours << false;
        QTest::newRow("no data file, seen at exit") << Replaced << QByteArray("a note") << true << ours << true;
        QTest::newRow("cut short") << Replaced << TaskFile::Serialize({c, a}).chopped(3) << false << QList<TaskRow>{a, b, c} << true;
        QTest::newRow("removed") << Removed << QByteArray() << false << ours << false;
    }
    void outsideVersionIsKeptAndMerged()
    {
        QFETCH(Change, change);
        QFETCH(QByteArray, theirs);
        QFETCH(bool, atExit);
        QFETCH(QList<TaskRow>, merged);
        QFETCH(bool, copied);
        const TaskRow a = makeRow("a"), b = makeRow("b", true, 0, {"", "2.2.2030", "9:00:00"});
        writeFile(path(), TaskFile::Serialize({a, b}));
        TaskModel model;
        TaskSaver saver(model, path());
        QList<TaskFile::KeptCopy> told;
        saver.setOnKept([&](const TaskFile::KeptCopy &k) {
            QCOMPARE(readFile(k.copy), theirs);   // safe before the file is replaced
            QCOMPARE(readFile(path()), theirs);
            told.append(k);
        });
        QCOMPARE(saver.Load(), TaskFile::LoadResult::Loaded);
        saver.Adopt();
        QVERIFY(!saver.SaveIfChanged());

        if (change == Removed) {
            QVERIFY(QFile::remove(path()));
        } else if (change == InPlace) {
            QFile f(path());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.size(), theirs.size());
            QCOMPARE(f.write(theirs), theirs.size());
        } else {
            const QString other = m_dir.filePath(QStringLiteral("from elsewhere"));
            writeFile(other, theirs);
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
        }
        if (atExit)
            saver.Save();
        else
            QVERIFY(saver.SaveIfChanged());

        QCOMPARE(model.rows(), merged);
        QCOMPARE(TaskFile::Parse(readFile(path())).rows, merged);
        QCOMPARE(told.size(), copied ? 1 : 0);
        const QStringList copies = QDir(m_dir.path()).entryList({QStringLiteral("Tidemarkpost.dat.*")}, QDir::Files);
        QCOMPARE(copies.size(), copied ? 1 : 0);
        if (copied) {
            QCOMPARE(told[0].kind, TaskFile::KeptCopy::Outside);
            QCOMPARE(told[0].addedRows, merged.size() - 2);
            QCOMPARE(told[0].copy, m_dir.filePath(copies[0]));
            QVERIFY2(QRegularExpression(QStringLiteral("^Tidemarkpost\\.dat\\.\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$"))
                         .match(copies[0])
                         .hasMatch(),
                     qPrintable(copies[0]));
        }
        QVERIFY(!saver.SaveIfChanged());   // ours again: nothing new, no second copy
        saver.Save();
        QCOMPARE(told.size(), copied ? 1 : 0);
    }

    // A union the format cannot hold is refused like any over-long list: the
    // file there stays, its copy is made once, and the person is told once.
    void unionTooLargeLeavesTheFileAlone()
    {
        QList<TaskRow> full(TaskFile::MaxRows, makeRow("same"));
        writeFile(path(), TaskFile::Serialize(full));
        TaskModel model;
        TaskSaver saver(model, path());
        QList<TaskFile::KeptCopy> told;
        saver.setOnKept([&](const TaskFile::KeptCopy &k) { told.append(k); });
        QCOMPARE(saver.Load(), TaskFile::LoadResult::Loaded);
        saver.Adopt();
        const QByteArray theirs = TaskFile::Serialize({makeRow("other")});
        writeFile(path(), theirs);
        QVERIFY_THROWS_EXCEPTION(ERangeError, saver.SaveIfChanged());
        QVERIFY(!saver.SaveIfChanged());   // the same failure: quiet, no second copy
        QCOMPARE(readFile(path()), theirs);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].addedRows, 1);
        QCOMPARE(model.count(), TaskFile::MaxRows + 1);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("Tidemarkpost.dat.*")}, QDir::Files).size(), 1);
    }

    // Through a link the file it points to is written, beside itself, and the
    // link stays; a link whose folder is not there (not mounted yet) is a save
    // error, and the link still stands when the folder comes.
    void savingThroughALinkKeepsTheLink_data()
    {
        QTest::addColumn<QString>("linkTo");
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("to a file") << QStringLiteral("synced/Tidemarkpost.dat") << true;
        QTest::newRow("to a file not made yet") << QStringLiteral("synced/new.dat") << true;
        QTest::newRow("through a second link") << QStringLiteral("second-link") << true;
        QTest::newRow("into a missing folder") << QStringLiteral("unmounted/Tidemarkpost.dat") << false;
    }
    void savingThroughALinkKeepsTheLink()
    {
        QFETCH(QString, linkTo);
        QFETCH(bool, folderThere);
        const QString synced = m_dir.filePath(QStringLiteral("synced/Tidemarkpost.dat"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("synced")));
        writeFile(synced, TaskFile::Serialize({makeRow("old")}));
        QVERIFY(QFile::link(QStringLiteral("synced/Tidemarkpost.dat"), m_dir.filePath(QStringLiteral("second-link"))));
        QVERIFY(QFile::link(linkTo, path()));   // relative, as a person makes one
        const QString target = linkTo == QStringLiteral("second-link") ? synced : m_dir.filePath(linkTo);

        TaskModel model;
        TaskSaver saver(model, path());
        saver.Load();
        model.appendRow(makeRow("mine"));
        if (!folderThere) {
            QVERIFY_THROWS_EXCEPTION(EFCreateError, saver.Save());
            QVERIFY(QFileInfo(path()).isSymLink());
            QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("Tidemarkpost.dat*")}, QDir::Files | QDir::System | QDir::Hidden),
                     QStringList{QStringLiteral("Tidemarkpost.dat")});
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));   // the folder is mounted
        }
        saver.Save();
        QVERIFY(QFileInfo(path()).isSymLink());
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("second-link"))).isSymLink(), true);
        QVERIFY(TaskFile::Parse(readFile(target)).rows.contains(makeRow("mine")));
        QCOMPARE(QDir(QFileInfo(target).path()).entryList({QStringLiteral("*.saving-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void saverWritesOnlyNews()
    {
        TaskModel model;
        model.appendRow(makeRow("abc"));
        TaskSaver saver(model, path());
        QVERIFY(saver.SaveIfChanged());
        QVERIFY(!saver.SaveIfChanged());                  // nothing new
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(saver.SaveIfChanged());                   // a tick
        QCOMPARE(TaskFile::Parse(readFile(path())).rows.at(0).Checked, true);
        writeFile(path(), magicAndCount(0));              // someone else wrote the file
        QVERIFY(saver.SaveIfChanged());
        QCOMPARE(TaskFile::Parse(readFile(path())).rows.size(), 1);
    }

    void saverAdoptsACleanlyLoadedFile()
    {
        writeFile(path(), TaskFile::Serialize({makeRow("done", true, 0)}));
        TaskModel model;
        QCOMPARE(TaskFile::Load(model, path()), TaskFile::LoadResult::Loaded);
        TaskSaver saver(model, path());
        saver.Adopt();
        QVERIFY(!saver.SaveIfChanged());
        model.PrepareRow(0);                               // drawing greys the bell of a done row
        QVERIFY(saver.SaveIfChanged());
        QCOMPARE(TaskFile::Parse(readFile(path())).rows.at(0).ImageIndex, 1);
    }

    void saverReportsAFailureOnce()
    {
        TaskModel model;
        model.appendRow(makeRow("abc"));
        TaskSaver saver(model, path());
        writeFile(path(), magicAndCount(0));
        FileLock *other = new FileLock(path(), FileLock::OpenExisting);
        QVERIFY_THROWS_EXCEPTION(EFCreateError, saver.SaveIfChanged());
        QVERIFY(!saver.SaveIfChanged());                  // the same failure again: quiet
        delete other;
        QVERIFY(saver.SaveIfChanged());                   // success clears it
        other = new FileLock(path(), FileLock::OpenExisting);
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QVERIFY_THROWS_EXCEPTION(EFCreateError, saver.SaveIfChanged());
        delete other;
    }
};

QTEST_GUILESS_MAIN(TestTaskFile)
#include "tst_taskfile.moc"
