#pragma once
// Work cut into pieces that run side by side.

#include <system_error>
#include <thread>
#include <vector>

namespace zc {

// Runs work(0) to work(count - 1): the first on the calling thread, each
// other on a thread of its own, or on the calling thread when no thread can
// be had. Returns once every piece is done.
template <typename Work>
void runPieces(int count, const Work& work)
{
    std::vector<std::thread> workers;
    for (int p = 1; p < count; ++p) {
        try {
            workers.emplace_back(work, p);
        } catch (const std::system_error&) {
            work(p);
        }
    }
    if (count > 0)
        work(0);
    for (std::thread& t : workers)
        t.join();
}

} // namespace zc
