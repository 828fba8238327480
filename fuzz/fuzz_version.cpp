// The version-record reader on any bytes as a program file.
#include "FuzzSupport.h"
#include "platform/VersionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so one scratch path is made once and each input overwrites it.
    static const QString path = FuzzSupport::scratchFile("program");
    FuzzSupport::writeFile(path, FuzzSupport::bytes(data, size));
    const auto record = VersionRecord::Read(path);
    const QString shortVersion = GetShortVersion(path);
    const QString fullVersion = GetFullVersion(path);
    // Both version texts must be empty exactly when Read finds no record, and non-empty whenever
    // it finds one.
    FUZZ_CHECK(record.has_value() == !fullVersion.isEmpty());
    FUZZ_CHECK(record.has_value() == !shortVersion.isEmpty());
    return 0;
}
