// The data file reader on any bytes after the magic, and a save of what it
// read: the bytes written must read back, whole, as the same rows.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "tasks/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    // The magic check on the raw bytes; the rows are read behind a magic so
    // that the fuzzer spends its time on the rows.
    (void)TaskFile::HasMagic(input);
    const QByteArray file = QByteArray(TaskFile::Magic, TaskFile::MagicSize) + input;
    FUZZ_CHECK(TaskFile::HasMagic(file));
    const TaskFile::Parsed parsed = TaskFile::Parse(file);
    FUZZ_CHECK(parsed.rows.size() <= TaskFile::MaxRows);
    for (const TaskRow &r : parsed.rows) {
        FUZZ_CHECK(r.SubItems.size() >= 3);
        FUZZ_CHECK(!r.Caption.contains('\0'));
    }
    QByteArray saved;
    try {
        saved = TaskFile::Serialize(parsed.rows);
    } catch (const ERangeError &) {
        FUZZ_CHECK(!"rows read from a file must fit the file");
    }
    const TaskFile::Parsed again = TaskFile::Parse(saved);
    FUZZ_CHECK(again.complete);
    FUZZ_CHECK(again.rows == parsed.rows);
    FUZZ_CHECK(TaskFile::Serialize(again.rows) == saved);
    return 0;
}
