#pragma once
// Exclusive access to a file between our own running copies: an advisory
// lock (flock) held for one operation on the file.
#include <QString>

class FileLock {
public:
    enum Mode { OpenExisting, CreateIfMissing };
    // Takes the lock without waiting; locked() tells whether it was had.
    // A file that does not exist (and is not to be created) counts as locked:
    // there is nobody to share it with.
    FileLock(const QString &path, Mode mode);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool locked() const { return m_locked; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
