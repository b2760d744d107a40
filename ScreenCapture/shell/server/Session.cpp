#include "shell/server/Session.h"

#include "platform/Platform.h"
#include "shell/CommandServer.h"
#include "shell/server/Listener.h"

#include <malloc.h>

#include <array>
#include <string_view>
#include <vector>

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
}

Session::~Session()
{
    m_listener.server().queuedBytes -= m_queuedBytes;
    if (m_counted)
        --m_listener.server().openConnections;
    m_listener.forget(m_id);
    // The server keeps freed picture buffers for the next capture (see
    // ServerMain); what a closed reader left behind goes back to the system.
    if (m_overflowed)
        malloc_trim(0);
}

void Session::start()
{
    const CommandServer::Config& config = m_listener.server().config();
    beast::get_lowest_layer(m_ws).expires_after(config.requestTimeout);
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
    std::vector<std::string_view> origins, hosts;
    for (const auto& field : request) {
        const std::string_view value(field.value().data(), field.value().size());
        if (field.name() == http::field::origin)
            origins.push_back(value);
        else if (field.name() == http::field::host)
            hosts.push_back(value);
    }
    const auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
    switch (m_listener.policy().check(origins, hosts)) {
    case HandshakePolicy::Accept:
        break;
    case HandshakePolicy::RefuseOrigin:
        sysLog(QStringLiteral("handshake refused: Origin %1 is not allowed").arg(text(origins.front())));
        refuse(http::status::forbidden, "Origin not allowed\n");
        return;
    case HandshakePolicy::RefuseHost:
        sysLog(QStringLiteral("handshake refused: Host %1 is not a loopback name").arg(text(hosts.front())));
        refuse(http::status::forbidden, "Host not allowed\n");
        return;
    case HandshakePolicy::RefuseOrigins:
        sysLog(QStringLiteral("handshake refused: more than one Origin header"));
        refuse(http::status::forbidden, "More than one Origin\n");
        return;
    case HandshakePolicy::RefuseHosts:
        sysLog(QStringLiteral("handshake refused: more than one Host header"));
        refuse(http::status::bad_request, "More than one Host\n");
        return;
    }
    if (!m_listener.admit()) {
        dropSocket();
        return;
    }
    m_counted = true;

    const CommandServer::Config& config = m_listener.server().config();
    beast::get_lowest_layer(m_ws).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = config.handshakeTimeout;
    timeouts.idle_timeout = config.idleTimeout;
    timeouts.keep_alive_pings = true;
    m_ws.set_option(timeouts);
    m_ws.read_message_max(config.maxMessageBytes);
    m_ws.auto_fragment(false);
    m_ws.next_layer().followFrames();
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
    m_listener.handshakeOver(m_id);
    if (ec)
        return; // Beast has answered a malformed upgrade itself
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
    if (m_closedReported)
        return;
    m_closedReported = true;
    dropQueued(true);
    if (m_open)
        m_listener.WebSocketEventHandler(*this, ConnectionEvent::Close);
}

void Session::dropQueued(bool keepFront)
{
    const size_t keep = keepFront && !m_queue.empty() ? 1 : 0;
    std::size_t dropped = 0;
    for (size_t i = keep; i < m_queue.size(); ++i)
        dropped += m_queue[i]->size();
    m_queue.erase(m_queue.begin() + qsizetype(keep), m_queue.end());
    m_queuedBytes -= dropped;
    m_listener.server().queuedBytes -= dropped;
}

void Session::popFront()
{
    const std::size_t n = m_queue.front()->size();
    m_queue.pop_front();
    m_queuedBytes -= n;
    m_listener.server().queuedBytes -= n;
}

void Session::send(std::shared_ptr<const Message> message)
{
    if (!m_open || m_closing || m_closedReported)
        return;
    CommandServer& server = m_listener.server();
    const std::size_t size = message->size();
    // A reply alone always goes; behind others it must fit this
    // connection's bound, and the bound of all connections together.
    const std::size_t total = server.queuedBytes.load();
    const bool over = (!m_queue.empty() && m_queuedBytes + size > server.config().maxQueuedBytes)
        || (total > 0 && total + size > server.config().maxTotalQueuedBytes);
    if (over) {
        sysLog(QStringLiteral("connection closed: %1 bytes of replies wait unread").arg(m_queuedBytes + size));
        m_closing = true;
        m_overflowed = true;
        dropQueued(true);
        dropSocket();
        closed();
        return;
    }
    m_queue.push_back(std::move(message));
    m_queuedBytes += size;
    server.queuedBytes += size;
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
    if (!m_queue.empty())
        popFront();
    if (ec) {
        dropQueued(false);
        return; // the read side reports the end
    }
    if (m_closing)
        return;
    if (!m_queue.empty())
        writeNext();
    if (m_readPaused && m_queue.size() < kMaxQueuedFrames / 2) {
        m_readPaused = false;
        readNext();
    }
}

void Session::closeGoingAway()
{
    if (!m_open) {
        dropSocket();
        return;
    }
    if (m_closing || m_closedReported)
        return;
    m_closing = true;
    // The frame being written goes out whole; what waits behind it is dropped.
    dropQueued(true);
    m_ws.async_close(websocket::close_code::going_away,
                     [self = shared_from_this()](beast::error_code) { self->closed(); });
}

} // namespace zc::server
