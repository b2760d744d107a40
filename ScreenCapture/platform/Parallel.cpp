#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zc {

namespace {

// Each piece on a thread of its own, the first on the calling thread, or on
// the calling thread when no thread can be had.
void runOnNewThreads(int count, const std::function<void(int)>& work)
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

class Pool {
public:
    // Never destroyed: its threads wait for work until the process ends.
    static Pool& instance()
    {
        static Pool* pool = new Pool;
        return *pool;
    }

    // False when another run holds the pool.
    bool tryRun(int count, const std::function<void(int)>& work)
    {
        std::unique_lock<std::mutex> run(m_run, std::try_to_lock);
        if (!run.owns_lock())
            return false;
        startThreads();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_count = count;
            m_next = 0;
            m_done = 0;
            ++m_generation;
        }
        m_wake.notify_all();
        const int did = takePieces(work, count);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done += did;
        // Every piece done, and no thread still holding this run's work.
        m_finished.wait(lock, [&] { return m_done == count && m_busy == 0; });
        m_work = nullptr;
        return true;
    }

private:
    Pool() = default;

    void startThreads()
    {
        if (m_started)
            return;
        m_started = true;
        const int n = int(std::max(1u, std::thread::hardware_concurrency())) - 1;
        for (int i = 0; i < n; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                break; // fewer helpers; the calling thread does the rest
            }
        }
    }

    int takePieces(const std::function<void(int)>& work, int count)
    {
        int did = 0;
        for (int p; (p = m_next.fetch_add(1)) < count; ++did)
            work(p);
        return did;
    }

    void serve()
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_generation != seen; });
            seen = m_generation;
            if (!m_work)
                continue;
            const std::function<void(int)>& work = *m_work;
            const int count = m_count;
            ++m_busy;
            lock.unlock();
            const int did = takePieces(work, count);
            lock.lock();
            m_done += did;
            --m_busy;
            if (m_done == count && m_busy == 0)
                m_finished.notify_one();
        }
    }

    std::mutex m_run; // one run at a time
    bool m_started = false;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    const std::function<void(int)>* m_work = nullptr;
    int m_count = 0;
    int m_done = 0;
    int m_busy = 0;
    std::uint64_t m_generation = 0;
    std::atomic<int> m_next{0};
};

} // namespace

void runPieces(int count, const std::function<void(int)>& work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    if (!Pool::instance().tryRun(count, work))
        runOnNewThreads(count, work);
}

} // namespace zc
