#pragma once
// One listening port with its own thread and io_context: it accepts
// connections, runs their I/O in passes of at most 150 ms, and after each
// pass sends a pending result to the waiting connection when it owns it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "shell/server/HandshakePolicy.h"

namespace zc {
class CommandServer;
}

namespace zc::server {

class Session;

enum class ConnectionEvent { HandshakeDone, Frame, Close };

class Listener {
public:
    Listener(CommandServer& server, int index, QString portText);
    ~Listener();

    // The thread's body: listen, then serve until stop. `second` marks the
    // second listener, which starts half a second later.
    void doMyThreadMainMethod(bool second);
    void requestStop();
    void wake();

    enum State { Starting, Listening, Failed, Done };
    State state() const { return m_state.load(); }
    unsigned short boundPort() const { return m_boundPort.load(); }

    int index() const { return m_index; }
    CommandServer& server() { return m_server; }
    const HandshakePolicy& policy() const { return m_policy; }

    // Listener thread only.
    void WebSocketEventHandler(Session& c, ConnectionEvent event, std::string_view data = {});
    void forget(std::uint64_t id);
    // A handshake has been read and passed the checks: whether there is room
    // for one more open connection.
    bool admit();
    // The handshake of a connection has ended, well or not.
    void handshakeOver(std::uint64_t id);

private:
    bool listen();
    void acceptNext();
    void pass();
    void closeAll();
    // Logs at most once a second.
    void logRefusal(const QString& line);

    CommandServer& m_server;
    const int m_index;
    const QString m_portText;
    HandshakePolicy m_policy;
    std::atomic<State> m_state{Starting};
    std::atomic<unsigned short> m_boundPort{0};
    std::atomic<bool> m_stop{false};
    std::uint64_t m_nextId = 1;
    std::int64_t m_lastRefusalLog = 0;
    std::map<std::uint64_t, std::weak_ptr<Session>> m_sessions;
    // The connections still in their handshake, oldest (lowest number)
    // first, with the time each was accepted.
    struct Handshake {
        std::weak_ptr<Session> session;
        std::chrono::steady_clock::time_point since;
    };
    std::map<std::uint64_t, Handshake> m_handshakes;
    // After m_sessions: the sessions that the io_context still holds end
    // before the map does.
    boost::asio::io_context m_io{1};
    boost::asio::ip::tcp::acceptor m_acceptor{m_io};
    boost::asio::steady_timer m_retry{m_io};
};

} // namespace zc::server
