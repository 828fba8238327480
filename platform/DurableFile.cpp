/*
 * Saves a file so that it is left either wholly old or wholly new, and reads one back in a single
 * pass. Replace follows links to the real file, writes the bytes to a fresh, randomly named
 * sibling, syncs it, renames it over the target and then syncs the folder. ReadRegular reads a
 * whole regular file and fills in a Stamp of its device, inode, size and times; StampOf gives the
 * Stamp without reading. Siblings left behind by an interrupted Replace share the LeftoverPrefix
 * name, and RemoveLeftovers deletes them. KeepAsDamaged sets a file aside under a free ".damaged"
 * name, and ReplaceOrRaise turns Replace's failures into exceptions.
 */
#include "platform/DurableFile.h"
#include "platform/Errors.h"
#include "platform/Prefault.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

namespace {
QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Owns a descriptor and closes it on every return path; release() hands the descriptor back so the
// caller can close it and check the result.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than asked. EINTR retries, and a zero-byte write is
// reported as ENOSPC so the caller sees a failure with errno set.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

Stamp stampFrom(const struct stat &st)
{
    Stamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    // Whole nanoseconds, so two changes within the same second can still give different stamps.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

void syncFolder(const QString &path)
{
    // Without this the rename can be lost at a power cut: the folder entry
    // would still name the old file, or nothing. File systems that cannot
    // sync a folder say so with EINVAL and need no sync.
    Fd dir(::open(native(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Six characters from the 62 listed, which is what the "+ 6" length test in RemoveLeftovers
// expects.
QString randomSuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return s;
}
}

QString Target(const QString &path)
{
    // The same bound on links in a row as the kernel's.
    QString at = QFileInfo(path).absoluteFilePath();
    // A path that does not exist is returned as it stands, so Replace can create it. A relative
    // link is resolved against the folder of the link itself; for example, "data" -> "../x" in
    // /a/b becomes /a/x.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = native(at);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray link(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), link.data(), size_t(link.size()));
        // A result that fills the whole buffer may have been cut short, so it is refused along
        // with read errors.
        if (n < 0 || n >= link.size())
            return QString();
        link.truncate(n);
        const QString next = QFile::decodeName(link);
        at = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : folderOf(at) + QLatin1Char('/') + next);
    }
    return QString();
}

Stamp StampOf(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return Stamp();
    return stampFrom(st);
}

ReadResult ReadRegular(const QString &path, QByteArray *bytes, qint64 maxBytes, Stamp *stamp)
{
    bytes->clear();
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging; the file's type is checked
    // only after the open.
    Fd fd(::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::Missing;
        // A FIFO or device can refuse a non-blocking open outright.
        if (errno == ENXIO || errno == ENODEV)
            return ReadResult::NotRegular;
        // When the open fails for some other reason, a stat still tells a folder or device
        // (NotRegular) apart from a plain failure.
        struct stat st;
        if (::stat(native(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return ReadResult::NotRegular;
        return ReadResult::Failed;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return ReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return ReadResult::NotRegular;
    if (stamp)
        *stamp = stampFrom(st);
    // This bound applies whatever maxBytes is. The stamp is already filled in both here and for
    // TooLarge.
    if (st.st_size > std::numeric_limits<int>::max() / 2)
        return ReadResult::Failed;
    // A negative maxBytes means no limit.
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return ReadResult::TooLarge;
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    Prefault::ForWriting(data.data(), size_t(data.size()));
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (n == 0)
            break;   // shrank while we read: take what is there
        got += n;
    }
    data.truncate(got);
    *bytes = std::move(data);
    return ReadResult::Read;
}

QString LeftoverPrefix(const QString &path) { return QFileInfo(path).fileName() + QStringLiteral(".saving-"); }

ReplaceResult Replace(const QString &path, const QByteArray &bytes)
{
    const QString target = Target(path);
    if (target.isEmpty())
        return ReplaceResult::CannotCreate;
    const QString stem = folderOf(target) + QLatin1Char('/') + LeftoverPrefix(target);

    struct stat old;
    // Any stat failure counts as no old file: the new file then keeps the permissions it is
    // created with.
    const bool hadFile = ::stat(native(target).constData(), &old) == 0;
    // Never replace a device, FIFO or folder, nor whatever a link points to
    // outside our files.
    if (hadFile && !S_ISREG(old.st_mode))
        return ReplaceResult::CannotCreate;

    QString temp;
    int rawFd = -1;
    // Only a name clash (EEXIST) tries another suffix, up to 100 times; any other error ends the
    // attempt at once.
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temp = stem + randomSuffix();
        // O_EXCL never opens an existing file or link, so the temporary name cannot write through
        // someone else's path.
        rawFd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (rawFd < 0 && errno != EEXIST)
            return ReplaceResult::CannotCreate;
    }
    if (rawFd < 0)
        return ReplaceResult::CannotCreate;
    Fd fd(rawFd);
    // Saves errno from the failed step across the close and unlink, which could overwrite it.
    const auto fail = [&temp, &fd] {
        const int saved = errno;
        ::close(fd.release());
        ::unlink(native(temp).constData());
        errno = saved;
        return ReplaceResult::CannotWrite;
    };

    // The new file keeps the old one's permissions, as an edit in place would.
    if (hadFile)
        ::fchmod(fd.get(), old.st_mode & 07777);
    if (!writeAll(fd.get(), bytes.constData(), bytes.size()))
        return fail();
    if (::fsync(fd.get()) != 0)
        return fail();
    // A failing close can report a write error that was held back. The descriptor has already been
    // released, so nothing is closed twice.
    if (::close(fd.release()) != 0) {
        ::unlink(native(temp).constData());
        return ReplaceResult::CannotWrite;
    }
    // The rename swaps the target for the complete new file in one step; on failure the old file
    // is left untouched.
    if (::rename(native(temp).constData(), native(target).constData()) != 0) {
        const int saved = errno;
        ::unlink(native(temp).constData());
        errno = saved;
        return ReplaceResult::CannotWrite;
    }
    syncFolder(target);
    return ReplaceResult::Replaced;
}

void RemoveLeftovers(const QString &path)
{
    const QString target = Target(path);
    if (target.isEmpty())
        return;
    const QString prefix = LeftoverPrefix(target);
    QDir folder(folderOf(target));
    // Matched by hand, as QDir's wildcards would (any case): a name filter is
    // a regular expression compiled at every start, and the only one.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // A leftover's name is the prefix followed by exactly six characters; for "notes" this
        // matches "notes.saving-a1B2c3" in any case.
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix, Qt::CaseInsensitive))
            ::unlink(native(folder.filePath(name)).constData());
    }
}

bool WriteNew(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = native(path);
    // O_EXCL with O_NOFOLLOW fails if anything at all, even a dangling link, already has the name.
    // The file is readable by its owner only.
    Fd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.get() < 0)
        return false;
    if (!writeAll(fd.get(), bytes.constData(), bytes.size()) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        ::close(fd.release());
        ::unlink(name.constData());
        return false;
    }
    syncFolder(path);
    return true;
}

QString FreeDamagedCopyName(const QString &path)
{
    QString name = path + QStringLiteral(".damaged");
    // exists() is false for a dangling link, so isSymLink keeps such a name from being chosen.
    // Names are tried in order: x.damaged, x.damaged.1, x.damaged.2, and so on.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".damaged.%1").arg(n);
    return name;
}

QString KeepAsDamaged(const QString &path)
{
    const QString kept = FreeDamagedCopyName(path);
    QByteArray bytes;
    switch (ReadRegular(path, &bytes)) {
    case ReadResult::Read:
        // WriteNew never overwrites, so if the name is taken before the write, the result is empty
        // and nothing is kept.
        return WriteNew(kept, bytes) ? kept : QString();
    case ReadResult::Failed: {
        // Moving the file itself aside keeps bytes we cannot read; a link
        // stays where it is and its file moves.
        const QString target = Target(path);
        // The rename moves the real file under the new name, so its bytes survive even though they
        // could not be read.
        return !target.isEmpty() && ::rename(native(target).constData(), native(kept).constData()) == 0 ? kept : QString();
    }
    // A Missing, NotRegular or TooLarge file is left alone and nothing is kept.
    default:
        return {};
    }
}

// path is what gets written, while fullPath only names the file in the exception message.
void ReplaceOrRaise(const QString &path, const QByteArray &bytes, const QString &fullPath)
{
    switch (Replace(path, bytes)) {
    case ReplaceResult::Replaced:
        break;
    case ReplaceResult::CannotCreate:
        throw EFCreateError(ErrorMessages::cannotCreate(fullPath));
    case ReplaceResult::CannotWrite:
        throw EWriteError(ErrorMessages::cannotWrite(fullPath));
    }
}

}
