// The side file of the tasks' identities as bytes: what it reads whole, what
// it refuses as damaged or foreign, what a later version may add, and how
// its entries bind to the rows of a data file.
#include "tasks/UidFile.h"
#include <QTest>
#include <QtEndian>

using namespace UidFile;

namespace {
Entry entry(const QByteArray &uid, quint64 rowHash, quint64 textHash, const QByteArray &kept = {})
{
    return Entry{uid, rowHash, textHash, kept, {}};
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray withChecksum(QByteArray bytes)
{
    QByteArray sum(8, Qt::Uninitialized);
    qToLittleEndian(Hash64(bytes), sum.data());
    return bytes + sum;
}
QByteArray field(quint16 tag, const QByteArray &bytes) { return le16(tag) + le32(quint32(bytes.size())) + bytes; }
QByteArray record(quint16 kind, const QByteArray &body) { return le16(kind) + le32(quint32(body.size())) + body; }
QByteArray hashBytes(quint64 v)
{
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

const Contents Sample{{entry("a-1", 11, 1, "BEGIN:VCALENDAR\r\nX-Ř:ž\r\nEND:VCALENDAR\r\n"), entry("b-2", 22, 2),
                       entry("b-2-again", 22, 2)},
                      {}};

// Rows and entries named by letters: a row "b" has the bytes and text of
// entry "b"; "b'" the text of "b" with other bytes; "B" other text and bytes.
quint64 textOf(const QByteArray &name) { return quint64(uchar(name[0])) * 1000; }
quint64 bytesOf(const QByteArray &name) { return textOf(name) + quint64(name.size()); }
QList<RowKey> keys(const QByteArrayList &names)
{
    QList<RowKey> k;
    for (const QByteArray &n : names)
        k.append({bytesOf(n), textOf(n)});
    return k;
}
QList<Entry> entries(const QByteArrayList &names)
{
    QList<Entry> e;
    for (const QByteArray &n : names)
        e.append(entry(n, bytesOf(n), textOf(n)));
    return e;
}
}

class TestUidFile : public QObject {
    Q_OBJECT

private slots:
    // Kept in files: a change of the hash would leave every side file
    // unbound after an update.
    void theHashStaysTheSame()
    {
        QCOMPARE(Hash64(""), 0x48218226ff3cd4bfull);
        QCOMPARE(Hash64("Tidemarkpost"), 0x7544279cd9495d25ull);
        QCOMPARE(Hash64("Zavolať do banky, číslo účtu 1234567890"), 0x17dfe2200a6e0a2eull);
        QVERIFY(Hash64("a") != Hash64(QByteArray("a\0", 2)));
    }

    void readsWhatItWrites()
    {
        const Parsed parsed = Parse(Serialize(Sample));
        QCOMPARE(parsed.result, ReadResult::Read);
        QCOMPARE(parsed.contents.entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(parsed.contents.entries[i].uid, Sample.entries[i].uid);
            QCOMPARE(parsed.contents.entries[i].rowHash, Sample.entries[i].rowHash);
            QCOMPARE(parsed.contents.entries[i].textHash, Sample.entries[i].textHash);
            QCOMPARE(parsed.contents.entries[i].keptTodo, Sample.entries[i].keptTodo);
        }
        QCOMPARE(Parse(Serialize({})).result, ReadResult::Read);
    }

    // What a later version adds (a record kind, a task's field) is read
    // past, kept, and written back as it was.
    void keepsWhatALaterVersionAdds()
    {
        const QByteArray syncToken = record(7, field(1, "http://x/tasks/") + field(2, "token-42"));
        const QByteArray etag = field(9, "\"etag-1\"");
        const QByteArray task = record(TaskRecord, field(FieldUid, "u-1") + field(FieldRowHash, hashBytes(5))
                                                       + etag + field(FieldTextHash, hashBytes(6)));
        const QByteArray later =
                withChecksum(QByteArray(Magic, MagicSize) + le16(3) + le16(1) + le32(2) + syncToken + task);
        const Parsed parsed = Parse(later);
        QCOMPARE(parsed.result, ReadResult::Read);
        QCOMPARE(parsed.contents.entries.size(), 1);
        QCOMPARE(parsed.contents.entries[0].uid, "u-1");
        QCOMPARE(parsed.contents.entries[0].rowHash, 5u);
        QCOMPARE(parsed.contents.entries[0].textHash, 6u);
        QCOMPARE(parsed.contents.entries[0].otherFields, etag);
        QCOMPARE(parsed.contents.otherRecords, syncToken);

        const Parsed again = Parse(Serialize(parsed.contents));
        QCOMPARE(again.result, ReadResult::Read);
        QCOMPARE(again.contents.entries[0].otherFields, etag);
        QCOMPARE(again.contents.otherRecords, syncToken);
    }

    // The sync state reads back as written, and the file still says that
    // version 1 reads it: an older copy keeps the state as fields and a
    // record kind it does not know, instead of refusing the file.
    void syncStateRoundTrips()
    {
        Contents synced = Sample;
        synced.entries[0].href = "/tester/tasks/a-1.ics";
        synced.entries[0].etag = "\"e-1\"";
        synced.entries[0].synced = SyncedFields{"Zavolať do banky", true, "20.12.2026", "19.12.2026", "8:30"};
        synced.entries[1].href = "/tester/tasks/b-2.ics";   // written before its first PUT: no ETag, no base yet
        synced.entries[2].synced = SyncedFields{};
        synced.list = ListState{"http://127.0.0.1:5232/tester/tasks/", "http://radicale/sync/42", 1797000000000,
                                {{"gone-1", "/tester/tasks/gone-1.ics", "\"e-9\"", 1796000000000, 0xfedcba9876543210ull},
                                 {"gone-2", {}, {}, 1796500000000, 7}},
                                field(40, "later")};
        synced.otherRecords = record(7, field(1, "x"));
        const QByteArray bytes = Serialize(synced);
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + MagicSize + 2), 1);
        const Parsed parsed = Parse(bytes);
        QCOMPARE(parsed.result, ReadResult::Read);
        QCOMPARE(parsed.contents.entries.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            QCOMPARE(parsed.contents.entries[i].href, synced.entries[i].href);
            QCOMPARE(parsed.contents.entries[i].etag, synced.entries[i].etag);
            QCOMPARE(parsed.contents.entries[i].synced, synced.entries[i].synced);
            QCOMPARE(parsed.contents.entries[i].keptTodo, synced.entries[i].keptTodo);
        }
        QVERIFY(parsed.contents.list == synced.list);
        QCOMPARE(parsed.contents.otherRecords, synced.otherRecords);
        QCOMPARE(Serialize(parsed.contents), bytes);

        // A damaged list record spoils the file as a damaged task record does.
        const QByteArray head = QByteArray(Magic, MagicSize) + le16(Version) + le16(OldestReader) + le32(1);
        QCOMPARE(Parse(withChecksum(head + record(ListRecord, field(ListLastSuccess, "short")))).result,
                 ReadResult::Damaged);
        QCOMPARE(Parse(withChecksum(head + record(ListRecord, field(ListTombstone, le32(99))))).result,
                 ReadResult::Damaged);
    }

    void refusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ReadResult>("result");
        const QByteArray good = Serialize(Sample);
        const QByteArray head = QByteArray(Magic, MagicSize);
        QTest::newRow("empty") << QByteArray() << ReadResult::Foreign;
        QTest::newRow("another program's") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") << ReadResult::Foreign;
        QTest::newRow("the data file") << QByteArray("TidemarkpostData\0\0", 18) << ReadResult::Foreign;
        QTest::newRow("only a later version reads it")
                << withChecksum(head + le16(Version + 1) + le16(Version + 1) + le32(0)) << ReadResult::Foreign;
        QTest::newRow("magic alone") << head << ReadResult::Damaged;
        for (qsizetype cut : {qsizetype(MagicSize + 3), qsizetype(40), good.size() / 2, good.size() - 1})
            QTest::addRow("cut at %lld", qlonglong(cut)) << good.left(cut) << ReadResult::Damaged;
        for (qsizetype at : {qsizetype(MagicSize), qsizetype(MagicSize + 5), qsizetype(60), good.size() - 20,
                             good.size() - 1}) {
            QByteArray flipped = good;
            flipped[at] = char(flipped[at] ^ 0x10);
            QTest::addRow("bit flipped at %lld", qlonglong(at)) << flipped << ReadResult::Damaged;
        }
        QTest::newRow("bytes after the records") << withChecksum(good.chopped(8) + "x") << ReadResult::Damaged;
        QTest::newRow("a record longer than the file")
                << withChecksum(head + le16(1) + le16(1) + le32(1) + le16(TaskRecord) + le32(1000) + "abc")
                << ReadResult::Damaged;
        QTest::newRow("more records counted than there are")
                << withChecksum(good.chopped(8).left(MagicSize + 4) + le32(4) + good.chopped(8).mid(MagicSize + 8))
                << ReadResult::Damaged;
        QTest::newRow("a task without its UID")
                << withChecksum(head + le16(1) + le16(1) + le32(1)
                                + record(TaskRecord, field(FieldRowHash, hashBytes(1)) + field(FieldTextHash, hashBytes(1))))
                << ReadResult::Damaged;
        QTest::newRow("a hash of the wrong size")
                << withChecksum(head + le16(1) + le16(1) + le32(1)
                                + record(TaskRecord, field(FieldUid, "u") + field(FieldRowHash, "1234")
                                                             + field(FieldTextHash, hashBytes(1))))
                << ReadResult::Damaged;
    }

    void refusesWhatItCannotTrust()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ReadResult, result);
        const Parsed parsed = Parse(bytes);
        QCOMPARE(parsed.result, result);
        QVERIFY(parsed.contents.entries.isEmpty());
    }

    // Rows and entries are named by letters (see keys()); the expected
    // binding gives each row's entry by its place, "-" for a row unbound.
    void binds_data()
    {
        QTest::addColumn<QByteArrayList>("rows");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QByteArrayList>("expected");
        const auto l = [](const char *s) { return QByteArray(s).split(' '); };
        QTest::newRow("the same list") << l("a b c") << l("a b c") << l("0 1 2");
        QTest::newRow("sorted otherwise") << l("c a b") << l("a b c") << l("2 0 1");
        QTest::newRow("same content twice binds in order") << l("a b a") << l("a a b") << l("0 2 1");
        QTest::newRow("a task removed") << l("a c") << l("a b c") << l("0 2");
        QTest::newRow("a task added") << l("a x b") << l("a b") << l("0 - 1");
        QTest::newRow("ticked and moved: same text") << l("a c b'") << l("a b c") << l("0 2 1");
        QTest::newRow("same text on two left-over rows") << l("b' x b''") << l("b c") << l("- - -");
        QTest::newRow("text edited in place") << l("a B c") << l("a b c") << l("0 1 2");
        QTest::newRow("first and last edited in place") << l("A b C") << l("a b c") << l("0 1 2");
        QTest::newRow("two neighbours edited in place") << l("a B C d") << l("a b c d") << l("0 1 2 3");
        QTest::newRow("a run of another length") << l("a B C X d") << l("a b c d") << l("0 - - - 3");
        QTest::newRow("one of each left, elsewhere") << l("B a c") << l("a c b") << l("2 0 1");
        // An older copy of the data file: it still has x (deleted since) and
        // lacks y (added since), and has b before it became B; neither of x
        // and y takes the other's UID.
        QTest::newRow("an older data file") << l("a x c' b") << l("a B y c") << l("0 - 3 -");
        QTest::newRow("an older data file, edit at the end") << l("a x b") << l("y a B") << l("1 - -");
        QTest::newRow("no entries") << l("a b") << QByteArrayList() << l("- -");
        QTest::newRow("no rows") << QByteArrayList() << l("a") << QByteArrayList();
    }

    void binds()
    {
        QFETCH(QByteArrayList, rows);
        QFETCH(QByteArrayList, entries);
        QFETCH(QByteArrayList, expected);
        QByteArrayList got;
        for (int i : Bind(keys(rows), ::entries(entries)))
            got << (i < 0 ? QByteArray("-") : QByteArray::number(i));
        QCOMPARE(got, expected);
    }
};

QTEST_APPLESS_MAIN(TestUidFile)
#include "tst_uidfile.moc"
