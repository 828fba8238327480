#pragma once
// The task data file "Tidemarkpost.dat": magic, row count, row records.
#include "tasks/TaskRow.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TaskModel;

namespace TaskFile {
inline const QString FileName = QStringLiteral("Tidemarkpost.dat");
inline constexpr char Magic[] = "TidemarkpostData";   // 16 bytes, no terminator in the file
inline constexpr int MagicSize = 16;
inline constexpr int MaxRows = 65535;
inline constexpr int MaxTextBytes = 65535;

enum class LoadResult {
    NoFile,         // nothing there: the list stays as it is
    Loaded,         // every row read
    NotADataFile,   // wrong magic or shorter than the magic: list untouched
    Damaged,        // ends inside a row: the complete rows were read
};

struct Parsed {
    QList<TaskRow> rows;
    bool complete = true;
};

// Reads the rows of a file's bytes after the magic check; never reads past
// the end and keeps every complete row.
Parsed Parse(const QByteArray &bytes);
bool HasMagic(const QByteArray &bytes);
// The bytes of a file holding `rows`; raises ERangeError when the format
// cannot hold them (more than 65535 rows, a text over 65535 bytes).
QByteArray Serialize(const QList<TaskRow> &rows);

// Replaces the model's rows by the file's. Raises EFOpenError when the file
// exists but cannot be opened or is held by another running copy.
LoadResult Load(TaskModel &model, const QString &path);

// What a save must keep of the file it is about to replace, because a load
// did not take all of it in.
enum class Keep {
    Nothing,
    Copy,     // refused or read in part: a copy goes aside
    Unread,   // never read: the file itself goes aside, we do not know what it holds
};

// Writes all rows, replacing the file atomically: a failed save leaves the
// previous file whole. First keeps aside what `keep` asks for, under the
// first free FreeDamagedCopyName, and sets `keep` to Nothing once that is
// done for good. Raises EFCreateError (cannot create), EWriteError (cannot
// write it all) or ERangeError (too much for the format).
void Save(const TaskModel &model, const QString &path, Keep &keep);
void Save(const TaskModel &model, const QString &path);

// Where the copy of a refused or damaged file goes: the first free name of
// "<path>.damaged", "<path>.damaged.1", ...
QString FreeDamagedCopyName(const QString &path);
}

// Writes the data file when the rows changed since the last save or the file
// on disk is no longer the one we wrote. A file its load refused, read in
// part or could not read is kept aside before the first save replaces it.
class TaskSaver {
public:
    TaskSaver(TaskModel &model, QString path) : m_model(model), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    // Reads the file into the rows (TaskFile::Load) and notes what the first
    // save must keep of it.
    TaskFile::LoadResult Load();

    // Saves unless nothing changed; returns whether it wrote. Failures are
    // raised once per kind and path until a save succeeds again; repeats of
    // the same failure return false quietly.
    bool SaveIfChanged();
    // Saves unconditionally and raises every failure (the exit path).
    void Save();
    // Takes the file as just read into the rows for one we wrote, so that
    // the first paint after a clean load does not rewrite what is there.
    void Adopt();

private:
    bool fileIsOurs() const;
    void recordSuccess();

    TaskModel &m_model;
    QString m_path;
    TaskFile::Keep m_keep = TaskFile::Keep::Nothing;
    std::optional<quint64> m_savedRevision;
    qint64 m_savedSize = -1;
    QDateTime m_savedTime;
    QString m_lastFailure;
};
