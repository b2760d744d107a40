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
    m_boundPort = m_acceptor.local_endpoint().port();
    // The port got, which a port text of 0 leaves to the system.
    std::printf("Started on port %u\n", unsigned(m_boundPort.load()));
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
        const CommandServer::Config& config = m_server.config();
        if (m_server.openConnections.load() >= config.maxConnections) {
            logRefusal(QStringLiteral("connection refused: %1 connections are open").arg(config.maxConnections));
            boost::system::error_code ignored;
            socket.close(ignored);
        } else {
            // Handshakes that dawdle give way to new connections, oldest first.
            const auto now = std::chrono::steady_clock::now();
            while (int(m_handshakes.size()) >= config.maxHandshakes) {
                const auto oldest = m_handshakes.begin();
                if (now - oldest->second.since < config.handshakeGrace
                    && int(m_handshakes.size()) < config.maxConnections)
                    break;
                const std::shared_ptr<Session> s = oldest->second.session.lock();
                m_handshakes.erase(oldest);
                if (s) {
                    logRefusal(QStringLiteral("handshake dropped: %1 handshakes are under way").arg(config.maxHandshakes));
                    s->dropSocket();
                }
            }
            auto session = std::make_shared<Session>(std::move(socket), *this, m_nextId++);
            m_sessions[session->id()] = session;
            m_handshakes[session->id()] = Handshake{session, now};
            session->start();
        }
        acceptNext();
    });
}

void Listener::logRefusal(const QString& line)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastRefusalLog < 1000)
        return;
    m_lastRefusalLog = now;
    sysLog(line);
}

bool Listener::admit()
{
    const int max = m_server.config().maxConnections;
    if (++m_server.openConnections <= max)
        return true;
    --m_server.openConnections;
    logRefusal(QStringLiteral("connection refused: %1 connections are open").arg(max));
    return false;
}

void Listener::handshakeOver(std::uint64_t id)
{
    m_handshakes.erase(id);
}

void Listener::forget(std::uint64_t id)
{
    m_sessions.erase(id);
    m_handshakes.erase(id);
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
    // Each result goes to the connection whose request started its capture,
    // when that connection is still open; results for nobody are dropped.
    for (PendingResult& p : takePendingResults(m_index)) {
        if (p.code < 1 || p.code > 3)
            continue;
        const auto it = m_sessions.find(p.requester.id);
        const std::shared_ptr<Session> c = it == m_sessions.end() ? nullptr : it->second.lock();
        if (!c)
            continue;
        g_strSendMsg = resultReply(p.result, p.content);
        std::printf("send\n");
        std::fflush(stdout);
        c->send(std::make_shared<const Message>(std::move(g_strSendMsg)));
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
    const DecodedRequest decoded = decodeRequest(data);
    if (decoded.outcome == DecodedRequest::NotUtf8) {
        sysLog(QStringLiteral("(null)"));
        sysLog(QStringLiteral("request escapes are not UTF-8: the capture runs with the defaults"));
    } else {
        sysLog(decoded.text);
    }
    m_server.handOver(decoded.request, self);
    // An automatic capture has ended inside the hand-over: answer now.
    pass();
}

} // namespace zc::server
