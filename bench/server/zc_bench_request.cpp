// A host's whole run against the warm command server: connect, take the
// greeting, send one request, wait for its reply, exit. Exit status 0 when
// the reply is a result ("1{...").
//
//   zc_bench_request PORT JSON
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

static std::string percentEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zc_bench_request PORT JSON\n");
        return 2;
    }
    try {
        net::io_context io;
        websocket::stream<net::ip::tcp::socket> ws(io);
        ws.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::atoi(argv[1]))});
        ws.handshake("127.0.0.1", "/");
        ws.read_message_max(256u << 20);
        beast::flat_buffer greeting;
        ws.read(greeting);
        ws.text(true);
        ws.write(net::buffer("0" + percentEncoded(argv[2])));
        beast::flat_buffer reply;
        ws.read(reply);
        const std::string text = beast::buffers_to_string(reply.data());
        ws.close(websocket::close_code::normal);
        return text.rfind("1{", 0) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zc_bench_request: %s\n", e.what());
        return 1;
    }
}
