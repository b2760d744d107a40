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

    // RefuseOrigin, RefuseHost and RefuseOrigins are answered 403,
    // RefuseHosts (a malformed request) 400.
    enum Verdict { Accept, RefuseOrigin, RefuseHost, RefuseOrigins, RefuseHosts };
    // The values of the request's Origin and Host headers, in order; either
    // may be absent, neither may come twice (which one would count is
    // anybody's guess, so neither does).
    Verdict check(const std::vector<std::string_view>& origins, const std::vector<std::string_view>& hosts) const;
};

// "localhost" (with a trailing dot too), a 127.0.0.0/8 address or [::1],
// each with an optional port.
bool isLoopbackHost(std::string_view host);

bool isLoopbackAddress(const std::string& address);

} // namespace zc::server
