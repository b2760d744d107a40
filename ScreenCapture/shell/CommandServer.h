#pragma once
// The command server: two listener threads, each with its own io_context,
// take capture requests over WebSocket and hand them to the main thread;
// results go back to the connection that asked. The values below are
// shared with the main thread under g_syncLock.
#include "editor/RequestValues.h"
#include "editor/ServerResultSink.h"
#include "shell/server/Protocol.h"
#include "shell/server/ServerOptions.h"

#include <QByteArray>
#include <QJsonObject>

#include <atomic>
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
// 0: no result pending; 1, 2, 3: a finished capture's code waiting to be sent.
extern int g_nResultType;
// The outgoing reply of the current pass of a server loop.
extern server::Message g_strSendMsg;

// Leaves the result for the listener that owns the waiting connection,
// under g_syncLock, and wakes the listeners.
class CommandServerResultSink : public ServerResultSink {
public:
    void resultReady(int code, const QJsonObject& result, const QByteArray& content) override;
};
CommandServerResultSink& commandServerResultSink();

namespace server {

class Listener;

// The server-mode result the last capture left, kept for the listener that
// sends it. Read under g_syncLock.
QJsonObject pendingServerResult();
// Its picture's base64 text, the reply's "Content".
QByteArray pendingServerContent();

// A connection named across threads: the listener that owns it and its
// number there. Only the owning thread turns it back into the connection.
struct ConnectionRef {
    int listener = -1;
    std::uint64_t id = 0;
    bool isSet() const { return listener >= 0; }
    bool operator==(const ConnectionRef&) const = default;
};

} // namespace server

// The connection that sent the last request and waits for its result.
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
        int maxConnections = 256;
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

    // A listener thread's hand-over of one request; returns once the
    // capture has started (or the request was ignored).
    void handOver(const std::optional<Request>& request);

    static CommandServer* running();

    const Config& config() const { return m_config; }
    std::atomic<int> openConnections{0};

private:
    Config m_config;
    std::vector<std::unique_ptr<server::Listener>> m_listeners;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_finished{0};
};

} // namespace zc
