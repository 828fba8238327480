// The reader of the side file of the tasks' UIDs on any bytes between the
// magic and the checksum (both put around them here, so that the fuzzer
// spends its time on the records), and a write of what it read: the bytes
// written must read back as the same entries, and write the same again.
#include "FuzzSupport.h"
#include "tasks/UidFile.h"
#include <QtEndian>

namespace {
bool same(const UidFile::Contents &a, const UidFile::Contents &b)
{
    if (a.entries.size() != b.entries.size() || a.otherRecords != b.otherRecords || a.list != b.list)
        return false;
    for (qsizetype i = 0; i < a.entries.size(); ++i) {
        const UidFile::Entry &x = a.entries[i], &y = b.entries[i];
        if (x.uid != y.uid || x.rowHash != y.rowHash || x.textHash != y.textHash || x.keptTodo != y.keptTodo
            || x.otherFields != y.otherFields || x.href != y.href || x.etag != y.etag || x.synced != y.synced)
            return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    (void)UidFile::Parse(input);
    QByteArray file = QByteArray(UidFile::Magic, UidFile::MagicSize) + input;
    char sum[8];
    qToLittleEndian(UidFile::Hash64(file), sum);
    file.append(sum, 8);
    const UidFile::Parsed parsed = UidFile::Parse(file);
    FUZZ_CHECK(parsed.result != UidFile::ReadResult::Missing);
    if (parsed.result != UidFile::ReadResult::Read) {
        FUZZ_CHECK(parsed.contents.entries.isEmpty());
        return 0;
    }
    const QByteArray saved = UidFile::Serialize(parsed.contents);
    const UidFile::Parsed again = UidFile::Parse(saved);
    FUZZ_CHECK(again.result == UidFile::ReadResult::Read);
    FUZZ_CHECK(same(again.contents, parsed.contents));
    FUZZ_CHECK(UidFile::Serialize(again.contents) == saved);
    // Binding its entries to rows of their own hashes binds every row.
    QList<UidFile::RowKey> rows;
    for (const UidFile::Entry &e : parsed.contents.entries)
        rows.append({e.rowHash, e.textHash});
    for (int bound : UidFile::Bind(rows, parsed.contents.entries))
        FUZZ_CHECK(bound >= 0);
    return 0;
}
