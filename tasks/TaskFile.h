#pragma once
// The task data file "Tidemarkpost.dat": magic, row count, row records.
#include "platform/DurableFile.h"
#include "tasks/TaskRow.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TaskModel;

namespace TaskFile {
inline const QString FileName = QStringLiteral("Tidemarkpost.dat");
inline constexpr char Magic[] = "TidemarkpostData";   // 16 bytes, no terminator in the file
inline constexpr int MagicSize = 16;
inline constexpr int MaxRows = 65535;
inline constexpr int MaxTextBytes = TaskRow::MaxTextBytes;

enum class LoadResult {
    NoFile,         // nothing there: the list stays as it is
    Loaded,         // every row read
    NotADataFile,   // wrong magic or shorter than the magic: list untouched
    Damaged,        // ends inside a row or goes on past its counted rows: the complete rows were read
};

struct Parsed {
    QList<TaskRow> rows;
    // False when the bytes end inside a row or hold more than the counted
    // rows (a writer whose count wrapped would leave rows there).
    bool complete = true;
};

// Reads the rows of a file's bytes after the magic check; never reads past
// the end and keeps every complete counted row.
Parsed Parse(const QByteArray &bytes);
bool HasMagic(const QByteArray &bytes);
// The bytes of a file holding `rows`; raises ERangeError when the format
// cannot hold them (more than 65535 rows, a text over 65535 bytes).
QByteArray Serialize(const QList<TaskRow> &rows);
// The bytes of each complete counted row of a file's bytes (as Parse reads
// them), in their order; views into `bytes`.
QList<QByteArrayView> RowRecords(const QByteArray &bytes);

// Replaces the model's rows by the file's. Raises EFOpenError when the file
// exists but cannot be opened or is held by another running copy. `read`,
// when given, gets the bytes read and their file's stamp.
struct ReadBytes {
    QByteArray bytes;
    DurableFile::Stamp stamp;
};
LoadResult Load(TaskModel &model, const QString &path, ReadBytes *read = nullptr);

// Writes all rows, replacing the file atomically: a failed save leaves the
// previous file whole. Asks nothing about what it replaces (TaskSaver does).
// Raises EFCreateError (cannot create), EWriteError (cannot write it all) or
// ERangeError (too much for the format).
void Save(const TaskModel &model, const QString &path);
// Replaces a file of ours by `bytes` as Save does, refusing the same files;
// the caller holds what lock it needs. Raises EFCreateError or EWriteError.
void ReplaceFile(const QString &path, const QByteArray &bytes);

// Where a version of the file that another program wrote goes:
// "<path>.<date>_<time>" of `when`, then ".1", ".2", ... on that.
QString FreeOutsideCopyName(const QString &path, const QDateTime &when);

// Every row of `theirs` that `ours` lacks, in their order; a row found in
// both (all of its fields equal) counts once for each time it is in both.
QList<TaskRow> Missing(const QList<TaskRow> &ours, const QList<TaskRow> &theirs);

// A copy a save kept aside before it replaced the file, for the person to
// be told of.
struct KeptCopy {
    enum Kind {
        Damaged,   // the file was refused or read in part at start
        Outside,   // not the version we last read or wrote: another program's
    };
    Kind kind;
    QString file;         // the data file
    QString copy;         // where its former bytes now are
    // Its tasks the list lacked, now added to it; none for an outside
    // version that held no tasks to add (no data file, or a part of one).
    int addedRows = 0;
};
}

// Writes the data file when the rows changed since the last save or the file
// on disk is no longer the one we wrote, never losing a task that is in
// either. Before a save replaces a file that is not the version last read or
// written here (another program changed it, or it could not be read at
// start), it keeps a byte copy of it aside (FreeOutsideCopyName) and adds its
// tasks to the rows: the file becomes the union of both lists. A file its
// load refused or read in part is copied aside (DurableFile::FreeDamagedCopyName) before
// the first save replaces it.
class TaskSaver {
public:
    TaskSaver(TaskModel &model, QString path) : m_model(model), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    // Told of every copy a save keeps aside, once it is safe on the disk and
    // before the file is replaced; the rows may have grown by then.
    void setOnKept(std::function<void(const TaskFile::KeptCopy &)> onKept) { m_onKept = std::move(onKept); }
    // Told of every save once the file holds `written`, while the save still
    // holds the file's lock; what it raises is the save's failure, so it
    // raises nothing it means to report apart.
    void setOnSaved(std::function<void(const QByteArray &written)> onSaved) { m_onSaved = std::move(onSaved); }

    // Reads the file into the rows (TaskFile::Load) and notes what the first
    // save must keep of it.
    TaskFile::LoadResult Load();

    // Saves unless nothing changed; returns whether it wrote. Failures are
    // raised once per kind and path until a save succeeds again; repeats of
    // the same failure return false quietly.
    bool SaveIfChanged();
    // Saves unconditionally and raises every failure (the exit path). Raises
    // EFOpenError when the file there cannot be read to be kept, and
    // EFCreateError while another program holds it.
    void Save();
    // Takes the file as just read into the rows for one we wrote, so that
    // the first paint after a clean load does not rewrite what is there.
    void Adopt();
    // The bytes of the file as last read or written here; empty when none.
    const QByteArray &knownBytes() const { return m_knownBytes; }
    // The bytes the file holds for the rows as they are, when the last save
    // (or Adopt) wrote them and the file is still that version; else null.
    const QByteArray *savedBytes() const;

private:
    bool fileIsOurs() const;
    void know(const QByteArray &bytes, const DurableFile::Stamp &stamp);

    TaskModel &m_model;
    QString m_path;
    std::function<void(const TaskFile::KeptCopy &)> m_onKept;
    std::function<void(const QByteArray &)> m_onSaved;
    // The version of the file last read or written here: its bytes and
    // stamp. Unknown until a load or a save; a missing file is known too.
    enum class Known { Unknown, Missing, Bytes };
    Known m_known = Known::Unknown;
    QByteArray m_knownBytes;
    DurableFile::Stamp m_knownStamp;
    // The load refused the file or read it in part: its bytes go aside.
    bool m_keepCopy = false;
    std::optional<quint64> m_savedRevision;
    QString m_lastFailure;
};
