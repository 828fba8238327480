#include "tasks/TaskFile.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/FileLock.h"
#include "platform/Prefault.h"
#include "platform/Errors.h"
#include "tasks/TaskModel.h"
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TaskFile {

namespace {
class Reader {
public:
    // Borrowing readers hand out texts that point into `bytes` instead of
    // copies; whoever keeps them must keep `bytes` alive.
    Reader(const QByteArray &bytes, bool borrow) : m_data(bytes), m_pos(MagicSize), m_borrow(borrow) {}
    bool u8(quint8 &v)
    {
        if (left() < 1)
            return false;
        v = quint8(m_data[m_pos++]);
        return true;
    }
    bool u16(quint16 &v)
    {
        if (left() < 2)
            return false;
        v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool i32(qint32 &v)
    {
        if (left() < 4)
            return false;
        v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    // A length, then its bytes; a zero byte inside the text ends it there.
    bool text(QByteArray &v)
    {
        quint16 len;
        if (!u16(len) || left() < len)
            return false;
        const char *p = m_data.constData() + m_pos;
        const void *zero = std::memchr(p, 0, len);
        const qsizetype n = zero ? static_cast<const char *>(zero) - p : len;
        v = m_borrow && n > 0 ? QByteArray::fromRawData(p, n) : QByteArray(p, n);
        m_pos += len;
        return true;
    }

    // `count` texts in the file's own encoding, as one block. Only a text
    // with a zero byte makes a copy that differs from the file's bytes.
    bool encodedTexts(int count, QByteArray &v)
    {
        const qsizetype start = m_pos;
        bool cut = false;
        for (int i = 0; i < count; ++i) {
            quint16 len;
            if (!u16(len) || left() < len)
                return false;
            cut = cut || std::memchr(m_data.constData() + m_pos, 0, len);
            m_pos += len;
        }
        const char *p = m_data.constData() + start;
        const qsizetype size = m_pos - start;
        if (!cut) {
            v = m_borrow && size > 0 ? QByteArray::fromRawData(p, size) : QByteArray(p, size);
            return true;
        }
        v.clear();
        v.reserve(size);
        for (const char *end = p + size; p < end;) {
            const quint16 len = qFromLittleEndian<quint16>(p);
            p += 2;
            const void *zero = std::memchr(p, 0, len);
            const quint16 n = zero ? quint16(static_cast<const char *>(zero) - p) : len;
            char head[2];
            qToLittleEndian(n, head);
            v.append(head, 2).append(p, n);
            p += len;
        }
        return true;
    }

    qsizetype left() const { return m_data.size() - m_pos; }
    qsizetype pos() const { return m_pos; }
    bool skip(qsizetype n)
    {
        if (left() < n)
            return false;
        m_pos += n;
        return true;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos;
    bool m_borrow;
};

// Serialize sizes the buffer first and writes into it directly: appending
// field by field spent more time in QByteArray's bookkeeping than in copying.
char *put16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
    return p + 2;
}

char *putText(char *p, const QByteArray &text)
{
    if (text.size() > MaxTextBytes)
        throw ERangeError(QStringLiteral("A task text of %1 bytes is longer than the data file can hold (%2 bytes)")
                              .arg(text.size())
                              .arg(MaxTextBytes));
    p = put16(p, quint16(text.size()));
    if (!text.isEmpty())
        std::memcpy(p, text.constData(), size_t(text.size()));
    return p + text.size();
}

// How many texts a block of encoded texts holds.
qsizetype encodedCount(const QByteArray &block)
{
    qsizetype n = 0;
    for (qsizetype at = 0; at + 2 <= block.size(); ++n)
        at += 2 + qFromLittleEndian<quint16>(block.constData() + at);
    return n;
}
}

bool HasMagic(const QByteArray &bytes)
{
    return bytes.size() >= MagicSize && std::memcmp(bytes.constData(), Magic, MagicSize) == 0;
}

static Parsed parse(const QByteArray &bytes, bool borrow)
{
    Parsed result;
    Reader in(bytes, borrow);
    quint16 count;
    if (!in.u16(count)) {
        result.complete = false;
        return result;
    }
    // Rows are at least 9 bytes each, so a count the file cannot back never
    // reserves more than the file could hold. A few rows more: adding a
    // task to a long list would otherwise move every row to a new block.
    constexpr qsizetype RoomToAdd = 16;
    result.rows.reserve(qMin<qsizetype>(count, bytes.size() / 9 + 1) + RoomToAdd);
    Prefault::ForWriting(result.rows.data(), size_t(result.rows.capacity()) * sizeof(TaskRow));
    for (int i = 0; i < count; ++i) {
        // Read in place: a row moved into the list afterwards costs a copy of
        // its inline sub-texts, which on a long list is a good part of the parse.
        TaskRow &row = result.rows.emplace_back();
        quint16 subCount = 0;
        quint8 done = 0;
        bool read = in.u16(subCount) && in.u8(done) && in.i32(row.ImageIndex) && in.text(row.Caption);
        row.Checked = done & 1;
        // The first three sub-texts are the row's own; a row with fewer has
        // the rest empty, and any beyond them are kept as they are encoded.
        for (int s = 0; read && s < qMin<int>(subCount, 3); ++s)
            read = in.text(row.SubItems[s]);
        if (read && subCount > 3)
            read = in.encodedTexts(subCount - 3, row.ExtraSubItems);
        if (!read) {
            result.rows.removeLast();   // a row the file cuts short is not taken
            result.complete = false;
            return result;
        }
    }
    // Bytes past the counted rows are not read, but the file is not whole:
    // a save must not drop them unseen.
    result.complete = in.left() == 0;
    return result;
}

Parsed Parse(const QByteArray &bytes) { return parse(bytes, false); }

QByteArray Serialize(const QList<TaskRow> &rows)
{
    if (rows.size() > MaxRows)
        throw ERangeError(QStringLiteral("%1 tasks are more than the data file can hold (%2)").arg(rows.size()).arg(MaxRows));
    qsizetype size = MagicSize + 2;
    for (const TaskRow &r : rows) {
        size += 9 + r.Caption.size();
        for (const QByteArray &s : r.SubItems)
            size += 2 + s.size();
        size += r.ExtraSubItems.size();
    }
    QByteArray out(size, Qt::Uninitialized);
    char *p = out.data();
    std::memcpy(p, Magic, MagicSize);
    p = put16(p + MagicSize, quint16(rows.size()));
    for (const TaskRow &r : rows) {
        const qsizetype subCount = r.SubItems.size() + (r.ExtraSubItems.isEmpty() ? 0 : encodedCount(r.ExtraSubItems));
        if (subCount > 65535)
            throw ERangeError(QStringLiteral("A task has more sub-texts than the data file can hold"));
        p = put16(p, quint16(subCount));
        *p++ = char(r.Checked ? 1 : 0);
        qToLittleEndian(r.ImageIndex, p);
        p += 4;
        p = putText(p, r.Caption);
        for (const QByteArray &s : r.SubItems)
            p = putText(p, s);
        if (!r.ExtraSubItems.isEmpty())
            std::memcpy(p, r.ExtraSubItems.constData(), size_t(r.ExtraSubItems.size()));
        p += r.ExtraSubItems.size();
    }
    Q_ASSERT(p == out.constData() + out.size());
    return out;
}

QList<QByteArrayView> RowRecords(const QByteArray &bytes)
{
    QList<QByteArrayView> records;
    if (!HasMagic(bytes))
        return records;
    Reader in(bytes, true);
    quint16 count;
    if (!in.u16(count))
        return records;
    records.reserve(qMin<qsizetype>(count, bytes.size() / 9 + 1));
    for (int i = 0; i < count; ++i) {
        const qsizetype start = in.pos();
        quint16 subCount, len;
        bool read = in.u16(subCount) && in.skip(5);
        for (int s = 0; read && s <= subCount; ++s)
            read = in.u16(len) && in.skip(len);
        if (!read)
            break;
        records.append(QByteArrayView(bytes.constData() + start, in.pos() - start));
    }
    return records;
}

LoadResult Load(TaskModel &model, const QString &path, ReadBytes *read)
{
    const auto cannotOpen = [&path] { return EFOpenError(ErrorMessages::cannotOpen(QFileInfo(path).absoluteFilePath())); };
    FileLock lock(path, FileLock::OpenExisting);
    // Holding the lock, no save of ours is under way: what a crashed save
    // left behind can go. It is never taken for the data file.
    if (lock.locked())
        DurableFile::RemoveLeftovers(path);
    if (!QFileInfo::exists(path))
        return LoadResult::NoFile;
    if (!lock.locked())
        throw cannotOpen();
    QByteArray bytes;
    DurableFile::Stamp stamp;
    if (DurableFile::ReadRegular(path, &bytes, -1, &stamp) != DurableFile::ReadResult::Read)
        throw cannotOpen();
    if (read)
        *read = {bytes, stamp};
    if (!HasMagic(bytes))
        return LoadResult::NotADataFile;
    // The rows' texts point into the file's bytes, which the model keeps:
    // one block instead of a small one per text keeps start-up quick.
    Parsed parsed = parse(bytes, true);
    model.replaceAll(std::move(parsed.rows), bytes);
    return parsed.complete ? LoadResult::Loaded : LoadResult::Damaged;
}

namespace {
// Refuses what a save must not replace: a file another copy of ours holds
// (the lock is kept by the caller), a special file, a read-only file.
void checkReplaceable(const QString &path, const QString &full)
{
    const QFileInfo info(path);
    // The replace would go through a writable folder even where the file
    // itself is read-only; a read-only data file is the user's to keep.
    if (info.exists()
        && (!info.isFile() || ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0))
        throw EFCreateError(ErrorMessages::cannotCreate(full));
}

}

void Save(const TaskModel &model, const QString &path)
{
    const QByteArray bytes = Serialize(model.rows());
    const QString full = QFileInfo(path).absoluteFilePath();
    FileLock lock(path, FileLock::OpenExisting);
    if (!lock.locked())
        throw EFCreateError(ErrorMessages::cannotCreate(full));
    checkReplaceable(path, full);
    DurableFile::ReplaceOrRaise(path, bytes, full);
}

void ReplaceFile(const QString &path, const QByteArray &bytes)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    checkReplaceable(path, full);
    DurableFile::ReplaceOrRaise(path, bytes, full);
}

QString FreeOutsideCopyName(const QString &path, const QDateTime &when)
{
    const QString first = path + QLatin1Char('.') + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString name = first;
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = first + QStringLiteral(".%1").arg(n);
    return name;
}

QList<TaskRow> Missing(const QList<TaskRow> &ours, const QList<TaskRow> &theirs)
{
    // Rows found by their text first: a list of thousands stays quick.
    QMultiHash<QByteArray, qsizetype> unmatched;
    for (qsizetype i = 0; i < ours.size(); ++i)
        unmatched.insert(ours[i].Caption, i);
    QList<TaskRow> missing;
    for (const TaskRow &row : theirs) {
        auto it = unmatched.find(row.Caption);
        while (it != unmatched.end() && it.key() == row.Caption && !(ours[it.value()] == row))
            ++it;
        if (it != unmatched.end() && it.key() == row.Caption)
            unmatched.erase(it);
        else
            missing.append(row);
    }
    return missing;
}

}

bool TaskSaver::fileIsOurs() const
{
    return m_known == Known::Bytes && !m_keepCopy && DurableFile::StampOf(m_path) == m_knownStamp;
}

void TaskSaver::know(const QByteArray &bytes, const DurableFile::Stamp &stamp)
{
    m_known = Known::Bytes;
    m_knownBytes = bytes;
    m_knownStamp = stamp;
}

TaskFile::LoadResult TaskSaver::Load()
{
    using TaskFile::LoadResult;
    LoadResult result;
    TaskFile::ReadBytes read;
    m_keepCopy = false;
    try {
        result = TaskFile::Load(m_model, m_path, &read);
    } catch (const EFOpenError &) {
        // Its tasks are unknown: the first save that can read it keeps it
        // and takes its tasks in.
        m_known = Known::Unknown;
        throw;
    }
    if (result == LoadResult::NoFile)
        m_known = Known::Missing;
    else
        know(read.bytes, read.stamp);
    m_keepCopy = result == LoadResult::NotADataFile || result == LoadResult::Damaged;
    return result;
}

void TaskSaver::Save()
{
    const QString full = QFileInfo(m_path).absoluteFilePath();
    // A list the format cannot hold fails before anything is touched.
    QByteArray bytes = TaskFile::Serialize(m_model.rows());
    FileLock lock(m_path, FileLock::OpenExisting);
    // Held by another program: what it holds is not ours to replace now.
    if (!lock.locked())
        throw EFCreateError(ErrorMessages::cannotCreate(full));
    TaskFile::checkReplaceable(m_path, full);

    // What is there now, unless it is plainly the version we know.
    QByteArray disk;
    DurableFile::Stamp stamp;
    bool present = true;
    if (fileIsOurs()) {
        disk = m_knownBytes;
        stamp = m_knownStamp;
    } else {
        switch (DurableFile::ReadRegular(m_path, &disk, -1, &stamp)) {
        case DurableFile::ReadResult::Read:
            break;
        case DurableFile::ReadResult::Missing:
            present = false;
            break;
        case DurableFile::ReadResult::NotRegular:
            throw EFCreateError(ErrorMessages::cannotCreate(full));
        case DurableFile::ReadResult::Failed:
        case DurableFile::ReadResult::TooLarge:
            // Never replace what we could not keep a copy of.
            throw EFOpenError(ErrorMessages::cannotOpen(full));
        }
    }

    const bool outside = present && (m_known != Known::Bytes || disk != m_knownBytes);
    std::optional<TaskFile::KeptCopy> kept;
    if (outside) {
        const TaskFile::Parsed theirs = TaskFile::HasMagic(disk) ? TaskFile::Parse(disk) : TaskFile::Parsed{{}, false};
        const QList<TaskRow> missing = TaskFile::Missing(m_model.rows(), theirs.rows);
        // A version all of whose tasks are in the list loses nothing: no copy.
        if (!missing.isEmpty() || (!theirs.complete && !disk.isEmpty())) {
            const QString copy = TaskFile::FreeOutsideCopyName(m_path, Clock::now());
            if (!DurableFile::WriteNew(copy, disk))
                throw EFCreateError(ErrorMessages::cannotCreate(QFileInfo(copy).absoluteFilePath()));
            for (const TaskRow &row : missing)
                m_model.appendRow(row);
            kept = TaskFile::KeptCopy{TaskFile::KeptCopy::Outside, full, QFileInfo(copy).absoluteFilePath(), int(missing.size())};
        }
    } else if (m_keepCopy && present) {
        const QString copy = DurableFile::FreeDamagedCopyName(m_path);
        if (!DurableFile::WriteNew(copy, disk))
            throw EFCreateError(ErrorMessages::cannotCreate(QFileInfo(copy).absoluteFilePath()));
        kept = TaskFile::KeptCopy{TaskFile::KeptCopy::Damaged, full, QFileInfo(copy).absoluteFilePath(), 0};
    }
    // The copy is safe and its tasks are in the rows: that version is known
    // now, and a failed replace below must not copy it again.
    if (present)
        know(disk, stamp);
    else
        m_known = Known::Missing;
    m_keepCopy = false;
    const quint64 revision = m_model.revision();
    if (kept && m_onKept)
        m_onKept(*kept);
    // After the word: a union too large for the format is refused like any
    // other list, and the rows it added are still shown in order.
    if (kept && kept->addedRows > 0)
        bytes = TaskFile::Serialize(m_model.rows());

    DurableFile::ReplaceOrRaise(m_path, bytes, full);
    m_savedRevision = revision;
    know(bytes, DurableFile::StampOf(m_path));
    m_lastFailure.clear();
    if (m_onSaved)
        m_onSaved(bytes);
}

const QByteArray *TaskSaver::savedBytes() const
{
    return m_savedRevision == m_model.revision() && fileIsOurs() ? &m_knownBytes : nullptr;
}

void TaskSaver::Adopt()
{
    m_savedRevision = m_model.revision();
    if (m_known == Known::Bytes && DurableFile::StampOf(m_path) == m_knownStamp)
        return;
    TaskFile::ReadBytes read;
    switch (DurableFile::ReadRegular(m_path, &read.bytes, -1, &read.stamp)) {
    case DurableFile::ReadResult::Read:
        know(read.bytes, read.stamp);
        break;
    case DurableFile::ReadResult::Missing:
        m_known = Known::Missing;
        break;
    default:
        m_known = Known::Unknown;
        break;
    }
}

bool TaskSaver::SaveIfChanged()
{
    if (m_savedRevision == m_model.revision() && fileIsOurs())
        return false;
    try {
        Save();
    } catch (const Exception &e) {
        const QString failure = QString::fromLatin1(e.className()) + QLatin1Char(':') + m_path;
        if (failure == m_lastFailure)
            return false;
        m_lastFailure = failure;
        throw;
    }
    return true;
}
