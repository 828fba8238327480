/*
 * Formats error log lines and appends them using POSIX calls. O_APPEND puts each write at the
 * file's end, and an exclusive lock keeps two running copies from mixing their lines.
 */
#include "support/ErrorLog.h"
#include "platform/DateTexts.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ErrorLog {

QByteArray FormatLine(const QDateTime &when, const QString &kind, const QString &message)
{
    return QStringLiteral("%1 : %2 - %3\r\n").arg(DateTexts::DateTimeToStr(when), kind, message).toUtf8();
}

bool Append(const QString &path, const QByteArray &line)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The lock is not waited for: when it is held, the write is skipped and false is returned.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    qsizetype done = 0;
    while (ok && done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        // An interrupted write is retried; a write of zero bytes ends the loop as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    ::close(fd);
    return ok;
}

}
