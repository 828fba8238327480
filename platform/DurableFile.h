#pragma once
// Reading and replacing our own files so that nothing a person typed is lost:
// reads that cannot hang or run away on a special file, and replaces that
// leave either the old or the new file, whole, after a crash or a power cut.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace DurableFile {

// What tells one version of a file from another without reading it: a
// replace gives a new inode, an edit in place a new change time.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Stamp &) const = default;
};
// The stamp of the file at `path` (through links); size -1 when there is none.
Stamp StampOf(const QString &path);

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
// `stamp`, when given, is the stamp of the file that was read.
ReadResult ReadRegular(const QString &path, QByteArray *bytes, qint64 maxBytes = -1, Stamp *stamp = nullptr);

enum class ReplaceResult {
    Replaced,
    CannotCreate,   // no temporary file could be made beside the file
    CannotWrite,    // writing, syncing or renaming failed (a full disk, a size limit)
};

// Writes `bytes` to a new file beside `path`, syncs it, renames it over
// `path` and syncs the folder, so the new name survives a power cut. On
// failure the old file is untouched and the temporary file is gone. Where
// `path` is a symbolic link (or a chain of them) the file it ends at is
// replaced, beside itself, and the link stays; a link whose target folder
// is missing (not mounted yet) cannot be written: CannotCreate.
ReplaceResult Replace(const QString &path, const QByteArray &bytes);
// Replace that raises: EFCreateError or EWriteError naming `fullPath`.
void ReplaceOrRaise(const QString &path, const QByteArray &bytes, const QString &fullPath);

// The name stem of the temporary files Replace makes for `path`; a crash in
// the middle of a save leaves one behind.
QString LeftoverPrefix(const QString &path);
// Removes what crashed saves to `path` left behind. Only call it while no
// save to `path` can be running.
void RemoveLeftovers(const QString &path);

// Writes `bytes` as a new file at `path`, readable by its owner only, and
// syncs it and its folder before returning: a copy kept before a replace
// must be on the disk before the replace is. Never replaces or follows
// anything already at `path`; returns false, leaving nothing, when it
// cannot write it all.
bool WriteNew(const QString &path, const QByteArray &bytes);

// Where a copy of a file that could not be taken in goes: the first free
// name of "<path>.damaged", "<path>.damaged.1", ...
QString FreeDamagedCopyName(const QString &path);
// Keeps what is at `path` (through links) before it is replaced: a copy of
// its bytes under the first free FreeDamagedCopyName or, when it cannot be
// read (write-only), the file itself moved there. Returns the kept name,
// empty when neither worked.
QString KeepAsDamaged(const QString &path);

// The file a write to `path` changes: the end of its chain of symbolic
// links (which need not exist yet), or `path` itself. Empty for a chain
// that never ends.
QString Target(const QString &path);

}
