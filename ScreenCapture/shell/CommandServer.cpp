#include "shell/CommandServer.h"

#include "editor/ServerResultSink.h"
#include "platform/MainThread.h"
#include "platform/Platform.h"
#include "shell/AppDelegate.h"
#include "shell/server/Listener.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

namespace zc {

// Recursive, so a thread that already holds it can call pendingServerResult or
// pendingServerContent, which lock it again.
std::recursive_mutex g_syncLock;
int g_nResultType = 0;
server::Message g_strSendMsg;
server::ConnectionRef g_pWaitingConn;
QString s_http_port = QStringLiteral("30101");
QString s_https_port = QStringLiteral("30102");

namespace {

// Oldest first. Captures end one at a time on the main thread, and each
// listener takes its results on its next pass, so few ever wait here.
std::vector<server::PendingResult> s_pending;
std::atomic<CommandServer*> s_running{nullptr};

} // namespace

void CommandServerResultSink::resultReady(int code, const QJsonObject& result, const QByteArray& content)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_syncLock);
        // With no server there is nobody to send to: only the newest is kept.
        if (!CommandServer::running())
            s_pending.clear();
        // A copy: the editor empties its dictionary at the next capture.
        s_pending.push_back({std::exchange(g_pWaitingConn, server::ConnectionRef{}), code, result, content});
        g_nResultType = code;
    }
    if (CommandServer* server = CommandServer::running())
        server->wakeAll();
}

CommandServerResultSink& commandServerResultSink()
{
    static CommandServerResultSink sink;
    return sink;
}

QJsonObject server::pendingServerResult()
{
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    return s_pending.empty() ? QJsonObject() : s_pending.back().result;
}

QByteArray server::pendingServerContent()
{
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    return s_pending.empty() ? QByteArray() : s_pending.back().content;
}

std::vector<server::PendingResult> server::takePendingResults(int listener)
{
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    std::vector<PendingResult> mine;
    std::erase_if(s_pending, [&](PendingResult& p) {
        if (p.requester.isSet() && p.requester.listener != listener)
            return false;
        if (p.requester.isSet())
            mine.push_back(std::move(p));
        return true;
    });
    if (s_pending.empty())
        g_nResultType = 0;
    return mine;
}

CommandServer::CommandServer(Config config) : m_config(std::move(config))
{
    setServerResultSink(&commandServerResultSink());
}

CommandServer::~CommandServer() { stop(); }

CommandServer* CommandServer::running() { return s_running.load(); }

bool CommandServer::start()
{
    m_listeners.push_back(std::make_unique<server::Listener>(*this, 0, s_http_port));
    m_listeners.push_back(std::make_unique<server::Listener>(*this, 1, s_https_port));
    s_running = this;
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        server::Listener* l = m_listeners[i].get();
        // The bare listener pointer stays valid because stop joins the threads before it clears
        // m_listeners.
        m_threads.emplace_back([this, l, i] {
            l->doMyThreadMainMethod(i == 1);
            ++m_finished;
        });
    }
    // Both have tried to listen once neither is starting any more.
    for (;;) {
        bool starting = false;
        for (const auto& l : m_listeners)
            starting |= l->state() == server::Listener::Starting;
        if (!starting)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One listening port is enough for success; the other listener's failure is not reported here.
    bool any = false;
    for (const auto& l : m_listeners)
        any |= l->state() == server::Listener::Listening;
    return any;
}

void CommandServer::stop()
{
    if (m_threads.empty())
        return;
    m_stopping = true;
    for (const auto& l : m_listeners)
        l->requestStop();
    // A listener may be waiting for the main thread to run its hand-over;
    // run it (it does nothing now) until every listener has ended.
    while (m_finished.load() < int(m_threads.size())) {
        if (isMainThread() && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    s_running = nullptr;
    m_listeners.clear();
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    g_pWaitingConn = server::ConnectionRef{};
    s_pending.clear();
    g_nResultType = 0;
}

unsigned short CommandServer::boundPort(int listener) const
{
    return listener >= 0 && listener < int(m_listeners.size()) ? m_listeners[size_t(listener)]->boundPort() : 0;
}

void CommandServer::wakeAll()
{
    for (const auto& l : m_listeners)
        if (l->state() == server::Listener::Listening)
            l->wake();
}

void CommandServer::handOver(const std::optional<Request>& request, server::ConnectionRef requester)
{
    // The capture that starts is the requester's from its first moment: an
    // automatic one ends inside the hand-over. An ignored request starts
    // none and leaves the capture under way to whoever asked for it.
    auto takeOver = [&] {
        if (AppDelegate::isIgnored(request.value_or(Request())))
            return;
        std::lock_guard<std::recursive_mutex> lock(g_syncLock);
        g_pWaitingConn = requester;
    };
    if (m_config.handOver) {
        takeOver();
        m_config.handOver(request);
        return;
    }
    performOnMainThreadAndWait([&] {
        if (m_stopping || !g_appDelegate)
            return;
        takeOver();
        g_appDelegate->runInMain(request.value_or(Request()));
    });
}

} // namespace zc
