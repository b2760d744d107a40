#pragma once
// Who may open a connection: any web page the user visits can reach a
// local WebSocket port, and DNS rebinding lets a page name it by a foreign
// host name. A native client sends no Origin; a browser always does.
#include <string>
#include <string_view>
#include <vector>

namespace zc::server {

struct HandshakePolicy {
    // Origins allowed to connect, compared exactly (scheme://host[:port]).
    std::vector<std::string> allowedOrigins;
    // Listening on a loopback address: the Host must name the loopback too.
    bool loopbackOnly = true;

    enum Verdict { Accept, RefuseOrigin, RefuseHost };
    // Either header may be absent (hasX false).
    Verdict check(bool hasOrigin, std::string_view origin, bool hasHost, std::string_view host) const;
};

// "localhost" (with a trailing dot too), a 127.0.0.0/8 address or [::1],
// each with an optional port.
bool isLoopbackHost(std::string_view host);

bool isLoopbackAddress(const std::string& address);

} // namespace zc::server
