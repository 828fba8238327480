#pragma once
// Reading and replacing our own files so that nothing a person typed is lost:
// reads that cannot hang or run away on a special file, and replaces that
// leave either the old or the new file, whole, after a crash or a power cut.
#include <QByteArray>
#include <QString>

namespace DurableFile {

enum class ReadResult {
    Read,         // `bytes` holds the whole file
    Missing,      // nothing at the path
    NotRegular,   // a folder, FIFO, device, socket, or a link to one
    Failed,       // exists but cannot be opened or read
    TooLarge,     // larger than the caller's limit: nothing read
};

// Opens without blocking (a FIFO with no writer must not stop us), refuses
// anything that is not a regular file, and reads no more than the size the
// file had when opened, nor a file larger than `maxBytes` (when not negative).
ReadResult ReadRegular(const QString &path, QByteArray *bytes, qint64 maxBytes = -1);

enum class ReplaceResult {
    Replaced,
    CannotCreate,   // no temporary file could be made beside the file
    CannotWrite,    // writing, syncing or renaming failed (a full disk, a size limit)
};

// Writes `bytes` to a new file beside `path`, syncs it, renames it over
// `path` and syncs the folder, so the new name survives a power cut. On
// failure the old file is untouched and the temporary file is gone.
ReplaceResult Replace(const QString &path, const QByteArray &bytes);

// The name stem of the temporary files Replace makes for `path`; a crash in
// the middle of a save leaves one behind.
QString LeftoverPrefix(const QString &path);
// Removes what crashed saves to `path` left behind. Only call it while no
// save to `path` can be running.
void RemoveLeftovers(const QString &path);

// Keeps the present file at `path` under `keptName` without reading it (a
// file we may write but not read can still be kept): a second name for the
// same file, or where the file system has none, a rename. Never replaces an
// existing `keptName`. Returns false when neither works.
bool KeepAside(const QString &path, const QString &keptName);

}
