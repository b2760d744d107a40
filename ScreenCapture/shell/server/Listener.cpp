/*
 * Runs one listening port on a thread of its own, from binding the socket to the closing of its
 * last session. The thread alternates between socket work and pass(), which turns a finished
 * capture into a reply. Requests go to the CommandServer through WebSocketEventHandler, which
 * first notes the connection as the waiting one in globals guarded by g_syncLock. Both listeners
 * share those globals, so each answers only when the waiting reference carries its own index.
 * Other threads go through requestStop() and wake(), since the session map has no lock.
 */
#include "shell/server/Listener.h"

#include "platform/Platform.h"
#include "shell/CommandServer.h"
#include "shell/server/Protocol.h"
#include "shell/server/Session.h"

#include <boost/asio/post.hpp>

#include <QDateTime>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace zc::server {

using namespace std::chrono_literals;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// One pass of socket work waits at most this long.
static constexpr auto kPass = 150ms;
// How long the stop waits for the clients to answer the close.
static constexpr auto kCloseGrace = 2s;

Listener::Listener(CommandServer& server, int index, QString portText)
    : m_server(server), m_index(index), m_portText(std::move(portText))
{
    for (const QString& o : server.config().allowedOrigins)
        m_policy.allowedOrigins.push_back(o.toStdString());
    m_policy.loopbackOnly = isLoopbackAddress(server.config().listenAddress.toStdString());
}

Listener::~Listener() = default;

bool Listener::listen()
{
    const QByteArray port = m_portText.toLatin1();
    boost::system::error_code ec;
    const net::ip::address address = net::ip::make_address(m_server.config().listenAddress.toStdString(), ec);
    const int number = m_portText.toInt();
    if (!ec) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(number));
        // Each step runs only while ec is clear, so the single test below catches the first
        // failure of the chain, a bad address included.
        m_acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            m_acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            m_acceptor.bind(endpoint, ec);
        if (!ec)
            m_acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        std::printf("mg_bind failed: %s\n", port.constData());
        std::fflush(stdout);
        return false;
    }
    // For port 0 the system picks a free port, so the real number is read back from the socket;
    // the line printed next shows the text as configured.
    m_boundPort = m_acceptor.local_endpoint().port();
    std::printf("Started on port %s\n", port.constData());
    std::fflush(stdout);
    return true;
}

void Listener::doMyThreadMainMethod(bool second)
{
    if (second) {
        // The delay is slept in steps of 10 ms so that a stop request can cut it short.
        const auto until = std::chrono::steady_clock::now() + m_server.config().secondListenerDelay;
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (m_portText.isEmpty()) {
            std::printf("s_https_port is empty");
            std::fflush(stdout);
            m_state = Failed;
            return;
        }
    }
    if (m_stop || !listen()) {
        m_state = Failed;
        return;
    }
    m_state = Listening;
    acceptNext();
    // The guard keeps run_for() waiting its full time when no operation is pending; without it the
    // context would count as out of work and stop.
    auto work = net::make_work_guard(m_io);
    while (!m_stop) {
        m_io.run_for(kPass);
        // requestStop() leaves the context stopped, and a stopped context runs no handlers. It is
        // restarted so that the closing loop below can still deliver the sessions' close handlers.
        if (m_io.stopped())
            m_io.restart();
        pass();
    }

    boost::system::error_code ignored;
    // The acceptor closes before closeAll() takes its list, so no session joins afterwards: an
    // accept that had already completed meets the is_open() test in its handler and is dropped.
    m_acceptor.close(ignored);
    m_retry.cancel();
    closeAll();
    const auto until = std::chrono::steady_clock::now() + kCloseGrace;
    // A session leaves the map when its destructor calls forget(), so an empty map means that all
    // have ended. Clients that do not answer the close are waited for no longer than kCloseGrace.
    while (!m_sessions.empty() && std::chrono::steady_clock::now() < until) {
        m_io.run_for(20ms);
        if (m_io.stopped())
            m_io.restart();
    }
    work.reset();
    m_io.stop();
    m_state = Done;
}

void Listener::requestStop()
{
    // The flag is set before the context stops, so the thread that returns from run_for() already
    // sees it and leaves its loop.
    m_stop = true;
    m_io.stop();
}

void Listener::wake()
{
    // Posted rather than called, so that pass() runs on the listener's thread, the one that owns
    // m_sessions.
    net::post(m_io, [this] { pass(); });
}

void Listener::acceptNext()
{
    m_acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !m_acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors, say: try again shortly rather than spin.
            m_retry.expires_after(100ms);
            m_retry.async_wait([this](boost::system::error_code e) {
                if (!e)
                    acceptNext();
            });
            return;
        }
        // The count belongs to the server and covers the sessions of both listeners. Refusals are
        // logged at most once a second, so a flood of connections does not flood the log.
        if (m_server.openConnections.load() >= m_server.config().maxConnections) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now - m_lastRefusalLog >= 1000) {
                m_lastRefusalLog = now;
                sysLog(QStringLiteral("connection refused: %1 connections are open")
                           .arg(m_server.config().maxConnections));
            }
            boost::system::error_code ignored;
            socket.close(ignored);
        } else {
            auto session = std::make_shared<Session>(std::move(socket), *this, m_nextId++);
            // The map holds a weak pointer only: the handlers a session has started keep it alive,
            // and it ends with the last of them.
            m_sessions[session->id()] = session;
            session->start();
        }
        acceptNext();
    });
}

void Listener::forget(std::uint64_t id)
{
    m_sessions.erase(id);
}

void Listener::closeAll()
{
    // Strong pointers are gathered first, because a session that ended inside the loop over the
    // map would erase its own entry under the iterator.
    std::vector<std::shared_ptr<Session>> open;
    for (auto& [id, weak] : m_sessions)
        if (auto s = weak.lock())
            open.push_back(std::move(s));
    for (const auto& s : open)
        s->closeGoingAway();
}

void Listener::pass()
{
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    g_strSendMsg = Message();
    // A pending result belongs to the thread that owns the waiting
    // connection; with nobody waiting, any thread drops it.
    if (g_nResultType != 0 && (!g_pWaitingConn.isSet() || g_pWaitingConn.listener == m_index)) {
        // Types 1 to 3 become a reply. Any other type is cleared without one, and the connection
        // stays the waiting one.
        if (g_nResultType >= 1 && g_nResultType <= 3 && g_pWaitingConn.isSet())
            g_strSendMsg = resultReply(pendingServerResult(), pendingServerContent());
        g_nResultType = 0;
    }
    if (g_pWaitingConn.isSet() && g_pWaitingConn.listener == m_index && !g_strSendMsg.empty()) {
        std::printf("send\n");
        std::fflush(stdout);
        // The session may have gone since its request. The waiting reference is cleared in either
        // case, so a result is sent once at most.
        const auto it = m_sessions.find(g_pWaitingConn.id);
        if (it != m_sessions.end())
            if (auto c = it->second.lock())
                c->send(std::make_shared<const Message>(std::move(g_strSendMsg)));
        g_pWaitingConn = ConnectionRef{};
        g_strSendMsg = Message();
    }
}

void Listener::WebSocketEventHandler(Session& c, ConnectionEvent event, std::string_view data)
{
    const ConnectionRef self{m_index, c.id()};
    switch (event) {
    case ConnectionEvent::HandshakeDone:
        c.send(kGreeting);
        return;
    case ConnectionEvent::Close: {
        std::lock_guard<std::recursive_mutex> lock(g_syncLock);
        // Only the waiting connection clears the slot; the close of another must not cost the
        // waiting one its reply.
        if (g_pWaitingConn == self)
            g_pWaitingConn = ConnectionRef{};
        return;
    }
    case ConnectionEvent::Frame:
        break;
    }
    if (!isRequest(data)) {
        std::lock_guard<std::recursive_mutex> lock(g_syncLock);
        c.send(kEchoReply);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_syncLock);
        // There is one waiting slot, and the newest request takes it. Clearing the result type
        // keeps an earlier result from being sent as its answer. This must come before the
        // hand-over, as the capture can finish inside it.
        g_pWaitingConn = self;
        g_nResultType = 0;
        g_strSendMsg = Message();
    }
    const DecodedRequest decoded = decodeRequest(data);
    if (decoded.outcome == DecodedRequest::NotUtf8) {
        sysLog(QStringLiteral("(null)"));
        sysLog(QStringLiteral("request escapes are not UTF-8: the capture runs with the defaults"));
    } else {
        sysLog(decoded.text);
    }
    m_server.handOver(decoded.request);
    // An automatic capture has ended inside the hand-over: answer now.
    pass();
}

} // namespace zc::server
