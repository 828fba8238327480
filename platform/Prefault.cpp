#include "platform/Prefault.h"
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14; older headers lack the name
#endif

namespace Prefault {

void ForWriting(void *data, std::size_t bytes)
{
    // Below this the faults cost less than the call.
    constexpr std::size_t Worthwhile = std::size_t(256) * 1024;
    if (!data || bytes < Worthwhile)
        return;
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    // No huge pages: where the kernel compacts memory to find them on request
    // (the usual "madvise" defrag setting) that stalled loads for a multiple
    // of what it saved.
    // Refused on kernels before 5.14 (EINVAL); the pages then fault as usual.
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

}
