#include "platform/FileLock.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString &path, Mode mode)
{
    const QByteArray native = QFile::encodeName(path);
    // Never wait for a writer: the path may name a FIFO.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (mode == CreateIfMissing ? O_CREAT : 0);
    m_fd = ::open(native.constData(), flags, 0644);
    if (m_fd < 0 && errno == EACCES)   // a write-only file can still be locked
        m_fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        m_locked = (errno == ENOENT && mode == OpenExisting);
        return;
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    m_locked = (rc == 0);
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing drops the lock
}
