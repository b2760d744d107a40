/*
 * Runs work on the application object's thread, directly or through its event loop.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace zc {

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no loop to queue to, so any thread counts as main.
    return !app || QThread::currentThread() == app->thread();
}

void performOnMainThreadAndWait(const std::function<void()>& work)
{
    // A blocking queued call to the caller's own thread would deadlock.
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

} // namespace zc
