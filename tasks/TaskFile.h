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

// The message box text for a file that is no data file (%1: its name).
inline QString NotADataFileText(const QString &name) { return QStringLiteral("\"%1\" nie je súbor s dátami!").arg(name); }
inline const QString NotADataFileCaption = QStringLiteral("I/O Error");
// Said when a task text typed is longer than the file can hold.
inline QString TextTooLongText()
{
    return QStringLiteral("Úloha je príliš dlhá: jej text môže mať najviac %1 bajtov. Skráťte ho, prosím.").arg(MaxTextBytes);
}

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
// exists but cannot be opened or is held by another running copy. A file
// refused or read in part is copied aside before our first save replaces it.
LoadResult Load(TaskModel &model, const QString &path);

// Writes all rows, replacing the file atomically: a failed save leaves the
// previous file whole. Raises EFCreateError (cannot create), EWriteError
// (cannot write it all) or ERangeError (too much for the format).
void Save(const TaskModel &model, const QString &path);

// Where the copy of a refused or damaged file goes: the first free name of
// "<path>.damaged", "<path>.damaged.1", ...
QString FreeDamagedCopyName(const QString &path);
}

// Writes the data file when the rows changed since the last save or the file
// on disk is no longer the one we wrote.
class TaskSaver {
public:
    TaskSaver(const TaskModel &model, QString path) : m_model(model), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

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

    const TaskModel &m_model;
    QString m_path;
    std::optional<quint64> m_savedRevision;
    qint64 m_savedSize = -1;
    QDateTime m_savedTime;
    QString m_lastFailure;
};
