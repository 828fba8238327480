#pragma once
// The side file "Tidemarkpost.uids" beside the data file: what the data
// file's format has no room for, per task (its lasting UID, the row as last
// written, its kept VTODO), in the rows' order as last saved. Written after
// every save of the data file; read after it at start-up, when its entries
// are bound to the rows (Bind).
//
// Layout, numbers little-endian:
//   magic "TidemarkpostUids" (16 bytes)
//   u16 version written, u16 oldest version that reads it whole
//   u32 record count
//   records: u16 kind, u32 length, then that many bytes
//   u64 checksum: Hash64 of every byte before it
// A task record (kind 1) is a run of fields: u16 tag, u32 length, bytes.
// Later versions add record kinds and fields without raising the oldest
// version: a reader keeps what it does not know as it is and writes it
// back, so an older copy of the program neither breaks nor drops them.
//
// Version 2 adds the sync with a server. Per task (fields 5-7): its
// address on the server, its ETag there, and its shown fields as both
// sides last agreed on them (u8 done, then text, due, alarm date and alarm
// time, each u32 length and bytes). A list record (kind 2), fields in the
// same form: 1 the task list's address, 2 its sync token, 3 the end of the
// last run that succeeded (i64 ms since the epoch, UTC), 4 each synced task
// deleted here in the last 90 days (uid, href and ETag each u32 length and
// bytes, then i64 ms of the delete and the u64 hash of its text; the href
// is empty once the server has heard of the delete).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace UidFile {
inline const QString FileName = QStringLiteral("Tidemarkpost.uids");
inline constexpr char Magic[] = "TidemarkpostUids";   // 16 bytes, no terminator in the file
inline constexpr int MagicSize = 16;
inline constexpr quint16 Version = 2;
// The oldest version that reads what this one writes whole: the sync state
// is only fields and a record kind version 1 keeps as it finds them.
inline constexpr quint16 OldestReader = 1;

enum RecordKind : quint16 { TaskRecord = 1, ListRecord = 2 };
enum TaskField : quint16 {
    FieldUid = 1,
    FieldRowHash = 2,
    FieldTextHash = 3,
    FieldKeptTodo = 4,
    FieldHref = 5,
    FieldEtag = 6,
    FieldSynced = 7,
};
enum ListField : quint16 { ListUrl = 1, ListSyncToken = 2, ListLastSuccess = 3, ListTombstone = 4 };

// A stable 64-bit hash of bytes: the same on every machine and run, so that
// it can be kept in a file. Not for anything an attacker chooses to collide.
quint64 Hash64(QByteArrayView bytes);

// A task's shown fields, as the row holds their texts.
struct SyncedFields {
    QByteArray text;
    bool done = false;
    QByteArray due;
    QByteArray alarmDate;
    QByteArray alarmTime;
    bool operator==(const SyncedFields &) const = default;
};

struct Entry {
    QByteArray uid;
    quint64 rowHash = 0;    // of the row's bytes as the data file holds them
    quint64 textHash = 0;   // of its task text alone
    QByteArray keptTodo;
    QByteArray otherFields;   // fields of a later version, encoded as read
    // The server's item of the task: empty href for a task never sent; an
    // href with no `synced` for one whose first write may not have arrived.
    QByteArray href;
    QByteArray etag;
    std::optional<SyncedFields> synced;
};

// A hash of a task's shown fields, for comparing them later.
quint64 FieldsHash(const SyncedFields &fields);

// A task deleted here that was on the server: its delete waits to be sent
// (href not empty), and an older data file that still has its row must not
// bring it back (the row binds to it by its text).
struct Tombstone {
    QByteArray uid;
    QByteArray href;
    QByteArray etag;
    qint64 deletedAtMs = 0;
    quint64 textHash = 0;
    // FieldsHash of the task as it was when deleted (0: not known): an item
    // on the server that still reads so holds nothing the person did not
    // see, whatever its ETag says, and the delete stands.
    quint64 fieldsHash = 0;
    bool operator==(const Tombstone &) const = default;
};

// The sync state of the one task list the tasks are synced with.
struct ListState {
    QByteArray url;
    QByteArray syncToken;
    qint64 lastSuccessMs = 0;   // 0: no run has succeeded
    QList<Tombstone> tombstones;
    QByteArray otherFields;   // a later version's, encoded as read
    bool operator==(const ListState &) const = default;
};

struct Contents {
    QList<Entry> entries;   // in the rows' order as saved
    std::optional<ListState> list;
    QByteArray otherRecords;   // records of kinds a later version writes, encoded as read
};

enum class ReadResult {
    Missing,    // no side file
    Read,       // every entry read
    Damaged,    // cut short, checksum wrong, or not laid out as it says
    Foreign,    // not our side file, or one only a later version can read
};
struct Parsed {
    ReadResult result = ReadResult::Missing;
    Contents contents;   // empty unless Read
};
Parsed Parse(const QByteArray &bytes);
QByteArray Serialize(const Contents &contents);

// What binding knows of a row: the hashes of its bytes and of its text.
struct RowKey {
    quint64 rowHash = 0;
    quint64 textHash = 0;
};

// For each row, the entry it binds to (an index into `entries`), or -1 for
// a row that gets a new UID. No entry binds twice. In this order:
//  1. Same bytes: a row binds to an entry with the same row hash; rows of
//     the same content take such entries in their order.
//  2. Same text: a row left over binds to an entry left over with the same
//     text when neither has another left over with that text (a tick, a new
//     due date or alarm).
//  3. Same place: a run of rows left over between two rows bound to
//     neighbouring places (or an end of the list) binds in order to the
//     entries left over between those places, when the runs are as long:
//     edits in place.
//  4. One of each: when exactly one row and one entry are left over.
// Anything else stays unbound: a deleted task's row (from an older copy of
// the data file) must not take the UID of a task added since.
QList<int> Bind(const QList<RowKey> &rows, const QList<Entry> &entries);
}
