#pragma once
// One client connection: the HTTP upgrade (with the Origin and Host checks),
// then WebSocket messages in, and text frames out through a queue, as a
// WebSocket stream allows one write in flight. The queue is bounded in
// bytes: a client that leaves its replies unread is closed. Used on its
// listener's thread only.
#include "shell/server/CloseCodeStream.h"
#include "shell/server/Protocol.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace zc::server {

class Listener;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket&& socket, Listener& listener, std::uint64_t id);
    ~Session();

    void start();
    // Queues one text frame; sent once the frames before it are out. A
    // frame that takes the queue over its bound closes the connection.
    void send(std::shared_ptr<const Message> message);
    void send(std::string_view text) { send(std::make_shared<const Message>(Message{std::string(text), {}, {}})); }
    // Closes with 1001 ("going away"), dropping what is still queued.
    void closeGoingAway();
    // Ends the connection at once, without a close frame.
    void dropSocket();

    std::uint64_t id() const { return m_id; }
    Listener& listener() { return m_listener; }

private:
    void onRequestRead(boost::beast::error_code ec);
    void refuse(boost::beast::http::status status, const char* why);
    void onAccepted(boost::beast::error_code ec);
    void readNext();
    void onRead(boost::beast::error_code ec);
    void writeNext();
    void onWritten(boost::beast::error_code ec);
    void closed();
    // Forgets the queued frames, but the one being written when `keepFront`:
    // its bytes stay in use until its write ends.
    void dropQueued(bool keepFront);
    void popFront();

    using Stream = boost::beast::websocket::stream<CloseCodeStream>;
    Stream m_ws;
    Listener& m_listener;
    const std::uint64_t m_id;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> m_parser;
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> m_refusal;
    std::deque<std::shared_ptr<const Message>> m_queue;
    std::size_t m_queuedBytes = 0; // of the frames in m_queue
    bool m_counted = false;    // among the server's open connections
    bool m_open = false;       // the handshake is complete
    bool m_closing = false;    // our close is under way
    bool m_readPaused = false; // too much queued for a client that doesn't read
    bool m_closedReported = false;
    bool m_overflowed = false; // closed for replies left unread
};

} // namespace zc::server
