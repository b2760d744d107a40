#pragma once
// The byte stream under a connection's WebSocket stream. It passes every
// byte through, and mends one answer: a client's close frame whose reason
// is not UTF-8 must fail the connection with 1007 (invalid data), where
// Beast answers any malformed close frame with 1002 (protocol error). So
// the client's frames are followed as they are read, and Beast's 1002
// close frame that answers such a reason goes out as 1007.
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace zc::server {

// Follows the frames a client sends (masked, as a client's are) from their
// first byte on, in pieces of any size.
class ClientFrameScanner {
public:
    void feed(const unsigned char* bytes, std::size_t n);
    // A close frame came whose reason is not UTF-8 text.
    bool closeReasonNotUtf8() const { return m_badCloseReason; }

private:
    void frameEnd();

    std::array<unsigned char, 14> m_head{};
    std::size_t m_headBytes = 0;
    bool m_inPayload = false;
    std::uint64_t m_left = 0;   // payload bytes still to come
    std::uint64_t m_offset = 0; // payload bytes seen
    bool m_isClose = false;
    std::string m_close; // a close frame's payload, unmasked
    bool m_badCloseReason = false;
};

class CloseCodeStream {
public:
    using next_layer_type = boost::beast::tcp_stream;
    using executor_type = next_layer_type::executor_type;

    explicit CloseCodeStream(boost::asio::ip::tcp::socket&& socket) : m_next(std::move(socket)) {}

    executor_type get_executor() { return m_next.get_executor(); }
    next_layer_type& next_layer() { return m_next; }

    // From here on the bytes read are WebSocket frames (before: the HTTP
    // upgrade request).
    void followFrames() { m_following = true; }

    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler)
    {
        return boost::asio::async_compose<Handler, void(boost::beast::error_code, std::size_t)>(
            [this, buffers, started = false](auto& self, boost::beast::error_code ec = {},
                                             std::size_t n = 0) mutable {
                if (!started) {
                    started = true;
                    m_next.async_read_some(buffers, std::move(self));
                    return;
                }
                std::size_t left = m_following ? n : 0;
                for (auto it = boost::asio::buffer_sequence_begin(buffers);
                     left > 0 && it != boost::asio::buffer_sequence_end(buffers); ++it) {
                    const boost::asio::mutable_buffer b = *it;
                    const std::size_t used = std::min(left, b.size());
                    m_scanner.feed(static_cast<const unsigned char*>(b.data()), used);
                    left -= used;
                }
                self.complete(ec, n);
            },
            handler, m_next);
    }

    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler)
    {
        if (m_scanner.closeReasonNotUtf8() && isCloseFrame(buffers, 1002))
            return m_next.async_write_some(boost::asio::buffer(kInvalidDataClose), std::forward<Handler>(handler));
        return m_next.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    // A server's close frame: FIN and opcode 8, two payload bytes, the code.
    static constexpr std::array<unsigned char, 4> kInvalidDataClose{0x88, 0x02, 0x03, 0xEF}; // 1007

    template <class Buffers>
    static bool isCloseFrame(const Buffers& buffers, unsigned code)
    {
        std::array<unsigned char, 4> first{};
        if (boost::asio::buffer_size(buffers) != 4)
            return false;
        boost::asio::buffer_copy(boost::asio::buffer(first), buffers);
        return first[0] == 0x88 && first[1] == 0x02 && first[2] == (code >> 8) && first[3] == (code & 0xFF);
    }

    next_layer_type m_next;
    ClientFrameScanner m_scanner;
    bool m_following = false;
};

// What Beast's WebSocket stream asks of its next layer to end a connection.
void teardown(boost::beast::role_type role, CloseCodeStream& stream, boost::beast::error_code& ec);

template <class Handler>
void async_teardown(boost::beast::role_type role, CloseCodeStream& stream, Handler&& handler)
{
    using boost::beast::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

} // namespace zc::server
