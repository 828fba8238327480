/*
 * Finds the version section in a 64-bit ELF file by walking its section headers, matching each
 * header's name in the section-name table, and then reading the tagged record stored there.
 */
#include "platform/VersionRecord.h"
#include <QFile>
#include <cstring>
#include <elf.h>

namespace VersionRecord {

namespace {
template <typename T>
bool readAt(QFile &f, qint64 offset, T &out)
{
    return f.seek(offset) && f.read(reinterpret_cast<char *>(&out), sizeof(T)) == qint64(sizeof(T));
}
}

std::optional<std::array<std::uint16_t, 4>> Read(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr eh;
    // Only 64-bit files whose section headers have the standard size pass, and e_shstrndx must
    // name an existing section.
    if (!readAt(f, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64
        || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    Elf64_Shdr names;
    if (!readAt(f, qint64(eh.e_shoff + eh.e_shstrndx * sizeof(Elf64_Shdr)), names))
        return std::nullopt;
    const qsizetype wanted = qsizetype(std::strlen(SectionName));
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!readAt(f, qint64(eh.e_shoff + i * sizeof(Elf64_Shdr)), sh))
            return std::nullopt;
        // A name offset beyond the file's end skips that section.
        if (!f.seek(qint64(names.sh_offset + sh.sh_name)))
            continue;
        // Reading one byte past the name and requiring it to be NUL rules out longer names that
        // merely begin the same way.
        const QByteArray name = f.read(wanted + 1);
        if (name.size() != wanted + 1 || name.back() != '\0' || std::memcmp(name.constData(), SectionName, wanted) != 0)
            continue;
        Record rec;
        // The first section with the name decides: a bss-like or too-small section, or a wrong
        // tag, gives nothing without searching further.
        if (sh.sh_type == SHT_NOBITS || sh.sh_size < sizeof(Record) || !readAt(f, qint64(sh.sh_offset), rec)
            || rec.tag != Tag)
            return std::nullopt;
        return std::array<std::uint16_t, 4>{rec.product[0], rec.product[1], rec.product[2], rec.product[3]};
    }
    return std::nullopt;
}

}

QString GetShortVersion(const QString &file)
{
    const auto v = VersionRecord::Read(file);
    if (!v)
        return {};
    // For example, 2, 3, 7 gives "2.0307".
    return QString::asprintf("%d.%02d%02d", (*v)[0], (*v)[1], (*v)[2]);
}

QString GetFullVersion(const QString &file)
{
    const auto v = VersionRecord::Read(file);
    if (!v)
        return {};
    return QString::asprintf("%d.%d.%d.%d", (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}
