#pragma once
// The version record a program file carries: four 16-bit product version
// numbers in an ELF section of their own, read back from the file by name.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace VersionRecord {
inline constexpr const char *SectionName = ".tidemark.version";
inline constexpr std::uint32_t Tag = 0x54564552;   // guards against a foreign section of the same name

struct Record {
    std::uint32_t tag;
    std::uint16_t product[4];   // major, minor, release, build
};

// The product version of the file's record, or nothing when it has none.
std::optional<std::array<std::uint16_t, 4>> Read(const QString &file);
}

// "%d.%02d%02d" of major, minor and release, or "" without a record.
QString GetShortVersion(const QString &file);
// "%d.%d.%d.%d", or "" without a record.
QString GetFullVersion(const QString &file);

// Puts the record into the program file that expands it (once, in main).
#define TIDE_VERSION_RECORD(major, minor, release, build)                               \
    extern "C" __attribute__((used, section(".tidemark.version")))                      \
    const VersionRecord::Record tidemarkVersionRecord = {VersionRecord::Tag, {major, minor, release, build}};
