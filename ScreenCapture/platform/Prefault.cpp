#include "platform/Prefault.h"

#include "platform/Parallel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace zc {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23; // Linux 5.14's value
#endif

void prefaultForWriting(const void* data, size_t size)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = uintptr_t(data) / page * page;
    const uintptr_t to = (uintptr_t(data) + size + page - 1) / page * page;
    if (!data || to <= from)
        return;
    const uintptr_t pages = (to - from) / page;
    // Pieces of at least a megabyte: below that a thread costs more than it saves.
    const int pieces = int(std::clamp<uintptr_t>(pages / 256, 1, std::max(1u, std::thread::hardware_concurrency())));
    runPieces(pieces, [&](int i) {
        const uintptr_t a = from + pages * uintptr_t(i) / pieces * page;
        const uintptr_t b = from + pages * uintptr_t(i + 1) / pieces * page;
        madvise(reinterpret_cast<void*>(a), b - a, kPopulateWrite);
    });
}

} // namespace zc
