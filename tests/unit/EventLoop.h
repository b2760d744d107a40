#pragma once
// Runs the event loop until a condition holds, for at most two seconds.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace zc::test {

inline bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace zc::test
