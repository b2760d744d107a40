#pragma once
// Fresh memory costs a fault per page at its first write: on a screen's
// worth of pages (8,100 at 3840x2160) that is more than the copy that
// touches them. Taking the faults up front, on all cores, leaves the copy
// only the copying.
#include <cstddef>

namespace zc {

// Makes every page of [data, data + size) present and writable, side by
// side on the cores. Pages already there cost nearly nothing; a kernel
// that cannot do it (before Linux 5.14) leaves them to fault as before.
void prefaultForWriting(const void* data, size_t size);

} // namespace zc
