/*
 * Reads and writes the side file's bytes and binds its entries to the rows. Parse checks the
 * magic, the checksum and the oldest reader version, then walks length-prefixed records and tagged
 * fields with Reader. Any record kind or field tag it does not know is kept byte for byte in
 * otherRecords or otherFields. Serialize sizes the whole output first, writes the same layout in
 * place with those kept bytes after the known ones, and appends the checksum. Hash64 gives that
 * checksum as well as the row and text hashes that Bind matches on; FieldsHash is built on it.
 */
#include "tasks/UidFile.h"
#include <QHash>
#include <QtEndian>
#include <bit>
#include <cstring>

namespace UidFile {

namespace {
constexpr quint64 K = 0x9E3779B97F4A7C15ull;

quint64 mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Magic, then u16 version written, u16 oldest reader and u32 record count: 16 + 2 + 2 + 4 = 24
// bytes.
constexpr qsizetype HeaderSize = MagicSize + 2 + 2 + 4;
constexpr qsizetype ChecksumSize = 8;
// A UID longer than this is no UID another program would give.
constexpr qsizetype MaxUidBytes = 1024;

// A bounds-checked cursor over a byte range. Every read either consumes exactly what it returns or
// fails and leaves the cursor where it was, so callers can simply chain reads with &&.
class Reader {
public:
    Reader(const char *data, qsizetype size) : m_p(data), m_end(data + size) {}
    // The comma expression assigns only after take has succeeded; m_p has already moved, so the
    // value is read from the bytes just passed.
    bool u16(quint16 &v) { return take(2) && (v = qFromLittleEndian<quint16>(m_p - 2), true); }
    bool u32(quint32 &v) { return take(4) && (v = qFromLittleEndian<quint32>(m_p - 4), true); }
    bool bytes(qsizetype n, QByteArrayView &v)
    {
        if (!take(n))
            return false;
        v = QByteArrayView(m_p - n, n);
        return true;
    }
    bool atEnd() const { return m_p == m_end; }
    const char *at() const { return m_p; }

private:
    bool take(qsizetype n)
    {
        // Compares the remaining length rather than forming m_p + n, so a huge length from the
        // file cannot step the pointer past the end. A negative n also fails.
        if (n < 0 || m_end - m_p < n)
            return false;
        m_p += n;
        return true;
    }
    const char *m_p;
    const char *m_end;
};


bool readHash(QByteArrayView v, quint64 &hash)
{
    if (v.size() != 8)
        return false;
    hash = qFromLittleEndian<quint64>(v.data());
    return true;
}

bool readI64(QByteArrayView v, qint64 &value)
{
    if (v.size() != 8)
        return false;
    value = qFromLittleEndian<qint64>(v.data());
    return true;
}

// A u32 length followed by that many bytes, as used inside synced fields and tombstones.
bool readBytes(Reader &in, QByteArray &out)
{
    quint32 length;
    QByteArrayView v;
    if (!in.u32(length) || !in.bytes(qsizetype(length), v))
        return false;
    out = v.toByteArray();
    return true;
}

bool readSynced(QByteArrayView v, SyncedFields &synced)
{
    Reader in(v.data(), v.size());
    QByteArrayView done;
    // The done byte must be exactly 0 or 1; any other value makes the whole file Damaged rather
    // than being read as true.
    if (!in.bytes(1, done) || uchar(done[0]) > 1)
        return false;
    synced.done = done[0] == 1;
    return readBytes(in, synced.text) && readBytes(in, synced.due) && readBytes(in, synced.alarmDate)
           && readBytes(in, synced.alarmTime) && in.atEnd();
}

bool readTombstone(QByteArrayView v, Tombstone &tomb)
{
    Reader in(v.data(), v.size());
    QByteArrayView at, text, fields;
    // The fieldsHash is optional at the end, so tombstones written without it still read, with
    // fieldsHash left 0. An empty uid rejects the record.
    return readBytes(in, tomb.uid) && readBytes(in, tomb.href) && readBytes(in, tomb.etag) && in.bytes(8, at)
           && readI64(at, tomb.deletedAtMs) && in.bytes(8, text) && readHash(text, tomb.textHash)
           && (in.atEnd() || (in.bytes(8, fields) && readHash(fields, tomb.fieldsHash) && in.atEnd()))
           && !tomb.uid.isEmpty();
}

bool readList(QByteArrayView body, ListState &list)
{
    Reader in(body.data(), body.size());
    while (!in.atEnd()) {
        const char *start = in.at();
        quint16 tag;
        quint32 length;
        QByteArrayView v;
        if (!in.u16(tag) || !in.u32(length) || !in.bytes(qsizetype(length), v))
            return false;
        switch (tag) {
        case ListUrl:
            list.url = v.toByteArray();
            break;
        case ListSyncToken:
            list.syncToken = v.toByteArray();
            break;
        case ListLastSuccess:
            // A last-success field that is not exactly 8 bytes fails the whole file, while an
            // unknown tag is only kept.
            if (!readI64(v, list.lastSuccessMs))
                return false;
            break;
        case ListTombstone:
            if (!readTombstone(v, list.tombstones.emplace_back()))
                return false;
            break;
        default:
            // The tag and length head is kept along with the value, so the field is written back
            // unchanged.
            list.otherFields.append(start, in.at() - start);
            break;
        }
    }
    return true;
}

// One task record's fields; false when they do not lay out as they say or
// lack what every entry has.
bool readTask(QByteArrayView body, Entry &entry)
{
    Reader in(body.data(), body.size());
    // A record counts only if it has a usable uid and both hashes. If a tag repeats, the last copy
    // wins, both for the value and for its flag.
    bool uid = false, rowHash = false, textHash = false;
    while (!in.atEnd()) {
        const char *start = in.at();
        quint16 tag;
        quint32 length;
        QByteArrayView v;
        if (!in.u16(tag) || !in.u32(length) || !in.bytes(qsizetype(length), v))
            return false;
        switch (tag) {
        case FieldUid:
            entry.uid = v.toByteArray();
            // The uid is stored even when it is out of range, but the flag then fails the record
            // and so the whole file.
            uid = !v.isEmpty() && v.size() <= MaxUidBytes;
            break;
        case FieldRowHash:
            rowHash = readHash(v, entry.rowHash);
            break;
        case FieldTextHash:
            textHash = readHash(v, entry.textHash);
            break;
        case FieldKeptTodo:
            entry.keptTodo = v.toByteArray();
            break;
        case FieldHref:
            entry.href = v.toByteArray();
            break;
        case FieldEtag:
            entry.etag = v.toByteArray();
            break;
        case FieldSynced:
            if (!readSynced(v, entry.synced.emplace()))
                return false;
            break;
        default:
            entry.otherFields.append(start, in.at() - start);
            break;
        }
    }
    return uid && rowHash && textHash;
}
}

quint64 Hash64(QByteArrayView bytes)
{
    // One multiply per word and a full mix at the end: the side file hashes
    // every row and its own bytes at each start and save.
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    quint64 h = mix(quint64(n) ^ K);
    // Mixes one 8-byte little-endian word per step. For 11 bytes, one word is mixed and the last 3
    // go to the tail.
    for (; n >= 8; p += 8, n -= 8)
        h = std::rotl((h ^ qFromLittleEndian<quint64>(p)) * K, 31);
    quint64 tail = 0;
    // The remaining 0-7 bytes fill the low end of a zeroed word. Read as little-endian, this gives
    // the same value on any host byte order.
    std::memcpy(&tail, p, size_t(n));
    // The tail length is added, so tails that differ only in trailing zero bytes still hash
    // differently.
    return mix(h ^ mix(qFromLittleEndian(tail) + quint64(n)));
}

quint64 FieldsHash(const SyncedFields &f)
{
    QByteArray all;
    for (const QByteArray *part : {&f.text, &f.due, &f.alarmDate, &f.alarmTime})
        all += QByteArray::number(part->size()) + ':' + *part;
    all += f.done ? '1' : '0';
    return Hash64(all);
}

Parsed Parse(const QByteArray &bytes)
{
    Parsed parsed;
    // Wrong magic means not our file at all, so it reads as Foreign, not Damaged.
    if (bytes.size() < MagicSize || std::memcmp(bytes.constData(), Magic, MagicSize) != 0) {
        parsed.result = ReadResult::Foreign;
        return parsed;
    }
    parsed.result = ReadResult::Damaged;
    if (bytes.size() < HeaderSize + ChecksumSize)
        return parsed;
    const qsizetype checked = bytes.size() - ChecksumSize;
    // The checksum covers every byte before it, including the magic. Any mismatch makes the file
    // Damaged before any record is trusted.
    if (Hash64(QByteArrayView(bytes.constData(), checked)) != qFromLittleEndian<quint64>(bytes.constData() + checked))
        return parsed;
    Reader in(bytes.constData() + MagicSize, checked - MagicSize);
    quint16 written, oldest;
    quint32 count;
    // These reads cannot fail, because the size check above guarantees the header is present.
    in.u16(written);
    in.u16(oldest);
    in.u32(count);
    // Only a file that its writer says needs a newer reader is refused. A newer version with
    // OldestReader at or below ours is read, and its unknown parts are kept.
    if (oldest > Version) {
        parsed.result = ReadResult::Foreign;
        return parsed;
    }
    Contents contents;
    // Each record takes at least its 6 bytes of kind and length.
    contents.entries.reserve(qMin<qsizetype>(count, checked / 6));
    for (quint32 i = 0; i < count; ++i) {
        const char *start = in.at();
        quint16 kind;
        quint32 length;
        QByteArrayView body;
        if (!in.u16(kind) || !in.u32(length) || !in.bytes(qsizetype(length), body))
            return parsed;
        if (kind == TaskRecord) {
            if (!readTask(body, contents.entries.emplace_back()))
                return parsed;
        } else if (kind == ListRecord && !contents.list) {
            if (!readList(body, contents.list.emplace()))
                return parsed;
        } else {
            contents.otherRecords.append(start, in.at() - start);
        }
    }
    // Bytes left between the counted records and the checksum mean the count and layout disagree.
    if (!in.atEnd())
        return parsed;
    parsed.result = ReadResult::Read;
    parsed.contents = std::move(contents);
    return parsed;
}

namespace {
// Writes a field or record head: u16 tag and u32 length, followed by the value.
void appendField(QByteArray &out, quint16 tag, QByteArrayView v)
{
    char head[6];
    qToLittleEndian(tag, head);
    qToLittleEndian(quint32(v.size()), head + 2);
    out.append(head, 6);
    out.append(v);
}

QByteArray lengthPrefixed(QByteArrayView v)
{
    char length[4];
    qToLittleEndian(quint32(v.size()), length);
    return QByteArray(length, 4) + v.toByteArray();
}

QByteArray i64Bytes(qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
}

// The list record whole, kind and length first: there is one per file.
QByteArray listRecord(const ListState &list)
{
    QByteArray body;
    appendField(body, ListUrl, list.url);
    appendField(body, ListSyncToken, list.syncToken);
    appendField(body, ListLastSuccess, i64Bytes(list.lastSuccessMs));
    // Tombstone parts are written in the order readTombstone reads them. fieldsHash is always
    // written, so a 0 comes back as 0.
    for (const Tombstone &t : list.tombstones)
        appendField(body, ListTombstone,
                    lengthPrefixed(t.uid) + lengthPrefixed(t.href) + lengthPrefixed(t.etag) + i64Bytes(t.deletedAtMs)
                            + i64Bytes(qint64(t.textHash)) + i64Bytes(qint64(t.fieldsHash)));
    body.append(list.otherFields);
    QByteArray record;
    appendField(record, ListRecord, body);
    return record;
}
}

QByteArray Serialize(const Contents &contents)
{
    // Sized first and written in place, as the data file is: appending field
    // by field cost more than the bytes.
    constexpr qsizetype FieldHead = 6;
    // Empty optional fields are left out entirely, so empty and absent read back the same.
    const auto optional = [](const QByteArray &v) { return v.isEmpty() ? 0 : FieldHead + v.size(); };
    const auto syncedSize = [](const SyncedFields &f) {
        return 1 + 4 * 4 + f.text.size() + f.due.size() + f.alarmDate.size() + f.alarmTime.size();
    };
    const auto recordSize = [&](const Entry &e) {
        // The uid field is always present. The two hashes are FieldHead + 8 each, which matches
        // putHash.
        return FieldHead + e.uid.size() + 2 * (FieldHead + 8) + optional(e.keptTodo) + optional(e.href)
             + optional(e.etag) + (e.synced ? FieldHead + syncedSize(*e.synced) : 0) + e.otherFields.size();
    };
    const QByteArray list = contents.list ? listRecord(*contents.list) : QByteArray();
    qsizetype size = HeaderSize + list.size() + contents.otherRecords.size() + ChecksumSize;
    for (const Entry &e : contents.entries)
        size += 6 + recordSize(e);
    // The count must include every record written. The list counts one, and kept records are
    // counted by walking their heads.
    quint32 count = quint32(contents.entries.size()) + (contents.list ? 1 : 0);
    // The records of other kinds are counted by walking them, as they are.
    for (Reader in(contents.otherRecords.constData(), contents.otherRecords.size()); !in.atEnd(); ++count) {
        quint16 kind;
        quint32 length;
        QByteArrayView body;
        if (!in.u16(kind) || !in.u32(length) || !in.bytes(qsizetype(length), body))
            break;
    }

    QByteArray out(size, Qt::Uninitialized);
    char *p = out.data();
    const auto put16 = [&p](quint16 v) {
        qToLittleEndian(v, p);
        p += 2;
    };
    const auto put32 = [&p](quint32 v) {
        qToLittleEndian(v, p);
        p += 4;
    };
    const auto putBytes = [&p](QByteArrayView v) {
        if (!v.isEmpty())
            std::memcpy(p, v.data(), size_t(v.size()));
        p += v.size();
    };
    const auto putField = [&](quint16 tag, QByteArrayView v) {
        put16(tag);
        put32(quint32(v.size()));
        putBytes(v);
    };
    const auto putHash = [&](quint16 tag, quint64 hash) {
        put16(tag);
        put32(8);
        qToLittleEndian(hash, p);
        p += 8;
    };
    putBytes(QByteArrayView(Magic, MagicSize));
    put16(Version);
    put16(OldestReader);
    put32(count);
    for (const Entry &e : contents.entries) {
        put16(TaskRecord);
        put32(quint32(recordSize(e)));
        putField(FieldUid, e.uid);
        putHash(FieldRowHash, e.rowHash);
        putHash(FieldTextHash, e.textHash);
        if (!e.keptTodo.isEmpty())
            putField(FieldKeptTodo, e.keptTodo);
        if (!e.href.isEmpty())
            putField(FieldHref, e.href);
        if (!e.etag.isEmpty())
            putField(FieldEtag, e.etag);
        if (e.synced) {
            const SyncedFields &f = *e.synced;
            put16(FieldSynced);
            put32(quint32(syncedSize(f)));
            *p++ = char(f.done ? 1 : 0);
            for (const QByteArray *v : {&f.text, &f.due, &f.alarmDate, &f.alarmTime}) {
                put32(quint32(v->size()));
                putBytes(*v);
            }
        }
        putBytes(e.otherFields);
    }
    putBytes(list);
    putBytes(contents.otherRecords);
    // The checksum is taken over everything written so far and placed in the last 8 bytes. The
    // assert checks that the size computed up front matched what was written.
    qToLittleEndian(Hash64(QByteArrayView(out.constData(), p - out.constData())), p);
    Q_ASSERT(p + ChecksumSize == out.constData() + out.size());
    return out;
}

QList<int> Bind(const QList<RowKey> &rows, const QList<Entry> &entries)
{
    const qsizetype n = rows.size(), m = entries.size();
    QList<int> bound(n, -1);
    QList<bool> taken(m, false);

    // 1. Same bytes: entries of one hash chained in their order.
    {
        QHash<quint64, int> first;
        first.reserve(m);
        QList<int> next(m, -1);
        // Walking backwards leaves first[h] at the lowest entry index, with next chaining to the
        // higher ones in order. For entries hashed [A,B,A], first[A]=0 and next[0]=2.
        for (qsizetype e = m - 1; e >= 0; --e) {
            auto it = first.find(entries[e].rowHash);
            if (it == first.end()) {
                first.insert(entries[e].rowHash, int(e));
            } else {
                next[e] = *it;
                *it = int(e);
            }
        }
        // Each row takes the head of its hash's chain and advances it. For rows [A,A,A] against
        // those entries, row 0 gets 0, row 1 gets 2, and row 2 finds the chain at -1 and stays
        // unbound.
        for (qsizetype r = 0; r < n; ++r) {
            auto it = first.find(rows[r].rowHash);
            if (it == first.end() || *it < 0)
                continue;
            bound[r] = *it;
            taken[*it] = true;
            *it = next[*it];
        }
    }
    // Step 1 binds one entry per bound row, so the entries left over are m minus the rows bound.
    qsizetype leftRows = bound.count(-1), leftEntries = m - (n - leftRows);
    if (leftRows == 0 || leftEntries == 0)
        return bound;

    const auto pair = [&](qsizetype r, qsizetype e) {
        bound[r] = int(e);
        taken[e] = true;
        --leftRows;
        --leftEntries;
    };

    // 2. Same text, where it is the only one left over on each side.
    {
        struct Seen {
            int rows = 0, entries = 0;
            qsizetype row = -1, entry = -1;
        };
        QHash<quint64, Seen> byText;
        for (qsizetype r = 0; r < n; ++r)
            if (bound[r] < 0) {
                // Only row texts are collected, so an entry whose text no leftover row has is
                // never counted.
                Seen &s = byText[rows[r].textHash];
                ++s.rows;
                s.row = r;
            }
        for (qsizetype e = 0; e < m; ++e)
            if (!taken[e]) {
                auto it = byText.find(entries[e].textHash);
                if (it != byText.end()) {
                    ++it->entries;
                    it->entry = e;
                }
            }
        for (const Seen &s : std::as_const(byText))
            if (s.rows == 1 && s.entries == 1)
                pair(s.row, s.entry);
    }

    // 3. Same place: a run of rows left over between two bound rows (or an
    // end of the list) pairs in order with the run of entries between their
    // entries, when both runs are as long and all of it is left over.
    for (qsizetype r0 = 0; r0 < n;) {
        if (bound[r0] >= 0) {
            ++r0;
            continue;
        }
        qsizetype r1 = r0;
        while (r1 < n && bound[r1] < 0)
            ++r1;
        // before and after are entry indices. For rows bound to 3 and 6 with two rows between
        // them, 6 - 3 - 1 = 2 matches the run, so entries 4 and 5 pair with those rows if neither
        // is taken. If the bound entries are out of order, the difference cannot match and nothing
        // pairs.
        const qsizetype before = r0 == 0 ? -1 : bound[r0 - 1];
        const qsizetype after = r1 == n ? m : bound[r1];
        bool free = after - before - 1 == r1 - r0;
        for (qsizetype e = before + 1; free && e < after; ++e)
            free = !taken[e];
        if (free)
            for (qsizetype r = r0; r < r1; ++r)
                pair(r, before + 1 + (r - r0));
        r0 = r1;
    }

    // 4. One of each.
    if (leftRows == 1 && leftEntries == 1)
        pair(bound.indexOf(-1), taken.indexOf(false));
    return bound;
}

}
