#pragma once
// The main thread runs the whole editor; other threads hand work to it.
#include <functional>
#include <mutex>

namespace zc {

bool isMainThread();

// Runs the work on the main thread and returns when it has run: at once on
// the main thread, else queued to the main thread's event loop while the
// caller waits.
void performOnMainThreadAndWait(const std::function<void()>& work);

// Runs a piece of work once per process, on the main thread, whichever
// thread asks first; every caller returns after it has run.
class MainThreadOnce {
public:
    template <class Work>
    void call(Work&& work)
    {
        performOnMainThreadAndWait([&] { std::call_once(m_flag, work); });
    }

private:
    std::once_flag m_flag;
};

} // namespace zc
