// A host's whole run against the warm command server: connect, take the
// greeting, send one request, wait for its reply, exit. Exit status 0 when
// the reply is a result ("1{...").
//
//   zc_bench_request PORT JSON [REPEAT]
//
// With REPEAT, the request goes REPEAT times over the one connection and
// each request's time from the send to the whole reply read is printed, in
// ms, one a line: the request -> reply alone, without the host's start.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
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
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: zc_bench_request PORT JSON [REPEAT]\n");
        return 2;
    }
    const int repeat = argc == 4 ? std::atoi(argv[3]) : 0;
    try {
        net::io_context io;
        websocket::stream<net::ip::tcp::socket> ws(io);
        ws.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::atoi(argv[1]))});
        ws.handshake("127.0.0.1", "/");
        ws.read_message_max(256u << 20);
        beast::flat_buffer greeting;
        ws.read(greeting);
        ws.text(true);
        const std::string request = "0" + percentEncoded(argv[2]);
        bool ok = true;
        beast::flat_buffer reply;
        for (int i = 0; i < std::max(1, repeat) && ok; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ws.write(net::buffer(request));
            reply.clear();
            ws.read(reply);
            const auto t1 = std::chrono::steady_clock::now();
            const auto data = reply.cdata();
            ok = data.size() > 2 && static_cast<const char*>(data.data())[0] == '1'
                 && static_cast<const char*>(data.data())[1] == '{';
            if (repeat > 0)
                std::printf("%.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        ws.close(websocket::close_code::normal);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zc_bench_request: %s\n", e.what());
        return 1;
    }
}
