#pragma once
// The command server: two listener threads, each with its own io_context,
// take capture requests over WebSocket and hand them to the main thread;
// a capture's result goes back to the connection whose request started it,
// or nowhere. The values below are shared with the main thread under
// g_syncLock.
#include "editor/RequestValues.h"
#include "editor/ServerResultSink.h"
#include "shell/server/Protocol.h"
#include "shell/server/ServerOptions.h"

#include <QByteArray>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zc {

extern std::recursive_mutex g_syncLock;
// 0: no result pending; 1, 2, 3: the code of the newest finished capture
// whose result waits to be sent.
extern int g_nResultType;
// The outgoing reply of the current pass of a server loop.
extern server::Message g_strSendMsg;

// Leaves the result for the listener that owns the connection whose request
// started the capture (none: nobody gets it), under g_syncLock, and wakes
// the listeners.
class CommandServerResultSink : public ServerResultSink {
public:
    void resultReady(int code, const QJsonObject& result, const QByteArray& content) override;
};
CommandServerResultSink& commandServerResultSink();

namespace server {

class Listener;

// A connection named across threads: the listener that owns it and its
// number there (numbers are never reused). Only the owning thread turns it
// back into the connection.
struct ConnectionRef {
    int listener = -1;
    std::uint64_t id = 0;
    bool isSet() const { return listener >= 0; }
    bool operator==(const ConnectionRef&) const = default;
};

// A finished capture's result on its way to the connection that asked for
// it (none: to nobody).
struct PendingResult {
    ConnectionRef requester;
    int code = 0;
    QJsonObject result;
    QByteArray content; // the picture's base64 text, the reply's "Content"
};

// The newest pending result's dictionary and picture; empty when none
// waits. Read under g_syncLock.
QJsonObject pendingServerResult();
QByteArray pendingServerContent();

// The listener thread `listener` takes the results that wait for its
// connections, and drops those that wait for nobody. Under g_syncLock.
std::vector<PendingResult> takePendingResults(int listener);

} // namespace server

// The connection whose request started the capture under way, waiting for
// its result; none when no capture is under way, when its requester has
// closed, or once the result has been handed in. A request that starts a
// capture takes it over: an earlier requester then gets nothing.
extern server::ConnectionRef g_pWaitingConn;

// The listening port texts of the two listeners.
extern QString s_http_port;
extern QString s_https_port;

class CommandServer {
public:
    struct Config {
        QString listenAddress = QStringLiteral("127.0.0.1");
        QStringList allowedOrigins;
        // Runs a request (none: the defaults) and returns once its capture
        // has started. Unset: runInMain on the main thread, waiting.
        std::function<void(const std::optional<Request>&)> handOver;
        // Bounds of one connection and of the process.
        std::size_t maxMessageBytes = 1 << 20;
        // Open WebSocket connections. Handshakes under way count apart, per
        // listener: past `maxHandshakes` of them, a new connection takes the
        // place of the oldest once that one has had `handshakeGrace` (a
        // client that sends its upgrade at once is through long before), and
        // regardless past `maxConnections` of them.
        int maxConnections = 256;
        int maxHandshakes = 64;
        std::chrono::milliseconds handshakeGrace{1000};
        // Reply bytes queued for one connection and for all together (a
        // few whole-screen pictures); a connection over either is closed.
        // One reply alone always goes out, however large.
        std::size_t maxQueuedBytes = 32u << 20;
        std::size_t maxTotalQueuedBytes = 96u << 20;
        // The upgrade request, a few hundred bytes, is in within this long.
        std::chrono::milliseconds requestTimeout{3000};
        std::chrono::milliseconds handshakeTimeout{10000};
        std::chrono::milliseconds idleTimeout{60000};
        // The second listener starts this long after the first.
        std::chrono::milliseconds secondListenerDelay{500};
    };

    explicit CommandServer(Config config);
    ~CommandServer(); // stops

    // Starts the two listener threads (s_http_port, s_https_port). Returns
    // after both have tried to listen; false when neither could.
    bool start();
    // Closes the listeners and every connection (close code 1001) and joins
    // the threads. Main thread: keeps handling the main thread's events
    // meanwhile, so that a hand-over in progress cannot block the stop.
    void stop();
    bool stopping() const { return m_stopping.load(); }

    // The port a listener got (a port text "0" asks for any free one); 0
    // when it is not listening.
    unsigned short boundPort(int listener) const;

    // Wakes every listener for a pass now (any thread).
    void wakeAll();

    // A listener thread's hand-over of one request from `requester`;
    // returns once the capture has started (or the request was ignored).
    // The capture it starts is the requester's.
    void handOver(const std::optional<Request>& request, server::ConnectionRef requester);

    static CommandServer* running();

    const Config& config() const { return m_config; }
    std::atomic<int> openConnections{0};
    // The bytes of every connection's queued frames.
    std::atomic<std::size_t> queuedBytes{0};

private:
    Config m_config;
    std::vector<std::unique_ptr<server::Listener>> m_listeners;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_finished{0};
};

} // namespace zc
