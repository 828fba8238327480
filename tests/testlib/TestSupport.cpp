/*
 * Builds task rows as the editor stores them, reads and writes fixture files, runs code as an
 * unprivileged user and makes paths reachable for it, and swaps the time zone and the program
 * folder for a scope. The file helpers end the whole test program with qFatal on any failure
 * instead of returning an error, so callers need no checks. ZoneForTest and ProgramFolderForTest
 * read the value in force in their constructor and put it back in their destructor, so nested ones
 * unwind in reverse order. openUp is meant to run before asUnprivileged, so the folders the body
 * uses can be reached.
 */
#include "testlib/TestSupport.h"
#include "platform/TextCodec.h"
#include "support/ProgramFolderSeam.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

TaskRow task(const QString &text, const QString &termin, const QString &alarmDate, const QString &alarmTime, bool done)
{
    TaskRow r;
    r.Caption = TextCodec::encode(text);
    r.Checked = done;
    r.SubItems = {TextCodec::encode(termin), TextCodec::encode(alarmDate), TextCodec::encode(alarmTime)};
    // The bell depends only on the alarm date, never on the alarm time: no date gives NoAlarm even
    // for a done row; with a date, done gives BellGrey and open gives BellYellow.
    r.ImageIndex = alarmDate.isEmpty() ? TaskRow::NoAlarm : done ? TaskRow::BellGrey : TaskRow::BellYellow;
    return r;
}

QString fixture(const QString &name) { return QStringLiteral(TIDE_FIXTURES "/") + name; }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file aborts the test program; an empty result always means an empty
    // file.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure too, so a partly written file never goes unnoticed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void asUnprivileged(const std::function<void()> &f)
{
    // Real and effective ids both change (access checks use the real one);
    // the saved ids stay root so that we can come back.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Only root drops to nobody; any other user runs f as itself, and Restore then does nothing
    // because uid is not 0.
    if (uid == 0) {
        // Groups first: once the effective user is no longer root the process loses the right to
        // change its groups.
        if (setresgid(65534, 65534, 0) != 0 || setresuid(65534, 65534, 0) != 0)
            qFatal("cannot take the identity of nobody");
    }
    // The destructor runs when f returns or throws, so a QVERIFY that leaves f early still brings
    // back root.
    struct Restore {
        uid_t uid;
        gid_t gid;
        ~Restore()
        {
            // User first this time: the saved root uid lets setresuid(0, 0, 0) succeed, and only
            // root may then set the groups back.
            if (uid == 0 && (setresuid(0, 0, 0) != 0 || setresgid(gid, gid, gid) != 0))
                qFatal("cannot return to root");
        }
    } restore{uid, gid};
    f();
}

void openUp(const QString &path)
{
    QFileInfo info(path);
    QString p = info.absoluteFilePath();
    // Adds read and search for everyone while keeping the other mode bits: folders get 0555, files
    // 0444; a path that cannot be stat'ed is skipped but its parents are still done.
    while (!p.isEmpty() && p != QLatin1String("/")) {
        struct stat st;
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            ::chmod(QFile::encodeName(p).constData(), st.st_mode | (S_ISDIR(st.st_mode) ? 0555 : 0444));
        p = QFileInfo(p).absolutePath();
        // Stops before /tmp or the temp folder, which are never changed: /tmp/x/y/f changes f, y
        // and x.
        if (p == QLatin1String("/tmp") || p == QDir::tempPath())
            break;
    }
}


// m_had keeps an unset TZ apart from a set one, so the destructor can restore either.
ZoneForTest::ZoneForTest(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // tzset makes the C library reread TZ now; without it local time could keep following the old
    // zone.
    tzset();
}

ZoneForTest::~ZoneForTest()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

// The override in force is read before the new one is set, so the destructor restores exactly what
// was there.
ProgramFolderForTest::ProgramFolderForTest(const QString &folder) : m_old(ProgramFolderOverride())
{
    SetProgramFolderOverride(folder);
}

ProgramFolderForTest::~ProgramFolderForTest() { SetProgramFolderOverride(m_old); }
}
