/*
 * Carries one client connection from the raw socket through the handshake to the close. The
 * upgrade request is read as plain HTTP first, so that the listener's policy can refuse it before
 * any WebSocket exists. After that, one read and one write at most are under way, each started by
 * the handler of the one before, and outgoing messages wait in m_queue. Each handler holds a
 * shared pointer to the session, which therefore lives as long as an operation is pending.
 * Everything runs on the listener's thread, so the state needs no lock.
 */
#include "shell/server/Session.h"

#include "platform/Platform.h"
#include "shell/CommandServer.h"
#include "shell/server/Listener.h"

#include <array>

namespace zc::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// A client that reads nothing while it keeps sending would grow the queue
// without end: past this many queued frames its next message waits.
static constexpr std::size_t kMaxQueuedFrames = 64;
// An upgrade request is a few hundred bytes.
static constexpr std::uint32_t kMaxRequestHeader = 8 * 1024;

Session::Session(boost::asio::ip::tcp::socket&& socket, Listener& listener, std::uint64_t id)
    : m_ws(std::move(socket)), m_listener(listener), m_id(id)
{
    // Counted from construction to destruction, so clients still in the handshake use up the
    // connection limit too.
    ++listener.server().openConnections;
}

Session::~Session()
{
    --m_listener.server().openConnections;
    m_listener.forget(m_id);
}

void Session::start()
{
    const CommandServer::Config& config = m_listener.server().config();
    // This deadline covers the whole reading of the upgrade request, so a client that connects and
    // stays silent is dropped.
    beast::get_lowest_layer(m_ws).expires_after(config.handshakeTimeout);
    m_parser.emplace();
    m_parser->header_limit(kMaxRequestHeader);
    http::async_read(m_ws.next_layer(), m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRequestRead(ec); });
}

void Session::dropSocket()
{
    beast::error_code ignored;
    beast::get_lowest_layer(m_ws).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(m_ws).socket().close(ignored);
}

void Session::onRequestRead(beast::error_code ec)
{
    if (ec) { // half a request, a timeout, a header too large: nothing to answer
        dropSocket();
        return;
    }
    const http::request<http::empty_body>& request = m_parser->get();
    // A plain HTTP request gets no response.
    if (!websocket::is_upgrade(request)) {
        dropSocket();
        return;
    }
    const auto origin = request.find(http::field::origin);
    const auto host = request.find(http::field::host);
    // An absent header gives an empty view; check() tells it from a header with an empty value by
    // the flag passed beside it.
    auto view = [&](auto it) {
        return it == request.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
    };
    const HandshakePolicy::Verdict verdict =
        m_listener.policy().check(origin != request.end(), view(origin), host != request.end(), view(host));
    if (verdict == HandshakePolicy::RefuseOrigin) {
        sysLog(QStringLiteral("handshake refused: Origin %1 is not allowed")
                   .arg(QString::fromUtf8(origin->value().data(), qsizetype(origin->value().size()))));
        refuse(http::status::forbidden, "Origin not allowed\n");
        return;
    }
    if (verdict == HandshakePolicy::RefuseHost) {
        sysLog(QStringLiteral("handshake refused: Host %1 is not a loopback name")
                   .arg(QString::fromUtf8(host->value().data(), qsizetype(host->value().size()))));
        refuse(http::status::forbidden, "Host not allowed\n");
        return;
    }

    const CommandServer::Config& config = m_listener.server().config();
    // From here the WebSocket stream keeps its own timeouts. The socket's deadline must be off, or
    // it would cut a healthy connection later.
    beast::get_lowest_layer(m_ws).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = config.handshakeTimeout;
    timeouts.idle_timeout = config.idleTimeout;
    // A quiet client that still answers pings stays connected; one that has vanished runs into the
    // idle timeout.
    timeouts.keep_alive_pings = true;
    m_ws.set_option(timeouts);
    m_ws.read_message_max(config.maxMessageBytes);
    // A message goes out as one frame, however large its picture.
    m_ws.auto_fragment(false);
    m_ws.async_accept(request, [self = shared_from_this()](beast::error_code e) { self->onAccepted(e); });
}

void Session::refuse(http::status status, const char* why)
{
    // The response is a member because async_write only refers to it: it must outlive this
    // function, until the handler has run.
    m_refusal = std::make_shared<http::response<http::string_body>>(status, m_parser->get().version());
    m_refusal->set(http::field::content_type, "text/plain");
    m_refusal->set(http::field::connection, "close");
    m_refusal->body() = why;
    m_refusal->prepare_payload();
    http::async_write(m_ws.next_layer(), *m_refusal, [self = shared_from_this()](beast::error_code, std::size_t) {
        self->dropSocket();
    });
}

void Session::onAccepted(beast::error_code ec)
{
    if (ec)
        return; // Beast has answered a malformed upgrade itself
    // Set before the event, because send() drops messages while the session is not open and the
    // greeting would be lost.
    m_open = true;
    m_buffer.clear();
    m_listener.WebSocketEventHandler(*this, ConnectionEvent::HandshakeDone);
    readNext();
}

void Session::readNext()
{
    if (m_closing)
        return;
    m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void Session::onRead(beast::error_code ec)
{
    if (ec) {
        // A broken frame has already been answered with its close code.
        closed();
        return;
    }
    // The frame is copied out and the buffer emptied first, since the next read appends to what is
    // left in it.
    const std::string frame = beast::buffers_to_string(m_buffer.data());
    m_buffer.consume(m_buffer.size());
    m_listener.WebSocketEventHandler(*this, ConnectionEvent::Frame, frame);
    // Without a new read the client's further messages back up in its connection; onWritten()
    // starts reading again once the queue has drained.
    if (m_queue.size() >= kMaxQueuedFrames)
        m_readPaused = true;
    else
        readNext();
}

void Session::closed()
{
    // Both a failed read and the end of the close handshake lead here, and the listener must hear
    // of the end only once.
    if (m_closedReported)
        return;
    m_closedReported = true;
    m_queue.clear();
    if (m_open)
        m_listener.WebSocketEventHandler(*this, ConnectionEvent::Close);
}

void Session::send(std::shared_ptr<const Message> message)
{
    if (!m_open || m_closing || m_closedReported)
        return;
    m_queue.push_back(std::move(message));
    // The front of the queue is the message being written. A size of 1 means that nothing was
    // under way; otherwise onWritten() gets to this message in its turn, as the stream allows one
    // write at a time.
    if (m_queue.size() == 1)
        writeNext();
}

void Session::writeNext()
{
    const Message& m = *m_queue.front();
    // The pieces point into the message itself, which is why it stays at the front of the queue
    // until its write has ended.
    const std::array<boost::asio::const_buffer, 3> pieces{
        boost::asio::buffer(m.head), boost::asio::buffer(m.picture.constData(), size_t(m.picture.size())),
        boost::asio::buffer(m.tail)};
    m_ws.text(true);
    m_ws.async_write(pieces,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
}

void Session::onWritten(beast::error_code ec)
{
    if (ec) {
        m_queue.clear();
        return; // the read side reports the end
    }
    if (!m_queue.empty())
        m_queue.pop_front();
    // Once the close has begun, no data frame may follow it.
    if (m_closing)
        return;
    if (!m_queue.empty())
        writeNext();
    // Reading stops at 64 queued messages and resumes when 31 are left, so it does not switch on
    // and off with every message.
    if (m_readPaused && m_queue.size() < kMaxQueuedFrames / 2) {
        m_readPaused = false;
        readNext();
    }
}

void Session::closeGoingAway()
{
    // Before the handshake is complete there is no WebSocket to close politely, so the socket is
    // simply shut; a pending read then ends with an error.
    if (!m_open) {
        dropSocket();
        return;
    }
    if (m_closing || m_closedReported)
        return;
    // Set before the close starts, so that send() and readNext() do nothing from here on.
    m_closing = true;
    // The frame being written goes out whole; what waits behind it is dropped.
    if (m_queue.size() > 1)
        m_queue.erase(m_queue.begin() + 1, m_queue.end());
    m_ws.async_close(websocket::close_code::going_away,
                     [self = shared_from_this()](beast::error_code) { self->closed(); });
}

} // namespace zc::server
