#pragma once
// Large buffers filled once at start-up (the data file's bytes, its rows) are
// otherwise mapped one page at a time, a page fault each as the filling first
// writes there; in a virtual machine each fault costs more than the copy into
// the page. This asks the kernel to map the whole range in one call.
#include <cstddef>

namespace Prefault {

// Maps the pages wholly inside [data, data + bytes) for writing, before they
// are written. Only a hint: small ranges, and kernels that cannot, are left
// to fault as usual; the memory's contents are not changed.
void ForWriting(void *data, std::size_t bytes);

}
