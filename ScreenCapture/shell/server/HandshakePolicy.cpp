#include "shell/server/HandshakePolicy.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>

namespace zc::server {

bool isLoopbackAddress(const std::string& address)
{
    boost::system::error_code ec;
    const boost::asio::ip::address a = boost::asio::ip::make_address(address, ec);
    if (ec)
        return false;
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()).is_loopback();
    return a.is_loopback();
}

static std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

static bool isPortSuffix(std::string_view s)
{
    if (s.empty())
        return true;
    // The size counts the colon: ":8080" is 5 long, and 6 leaves room for five digits. A bare ":"
    // is refused.
    if (s[0] != ':' || s.size() < 2 || s.size() > 6)
        return false;
    return std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isLoopbackHost(std::string_view hostHeader)
{
    std::string host = lower(hostHeader);
    while (!host.empty() && (host.back() == ' ' || host.back() == '\t'))
        host.pop_back();
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos || !isPortSuffix(std::string_view(host).substr(close + 1)))
            return false;
        return isLoopbackAddress(host.substr(1, close - 1));
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        if (!isPortSuffix(std::string_view(host).substr(colon)))
            return false;
        host.resize(colon);
    }
    if (host == "localhost" || host == "localhost.")
        return true;
    // Only a dotted quad: "127.1" style short forms are left to the resolver.
    if (std::count(host.begin(), host.end(), '.') != 3)
        return false;
    return isLoopbackAddress(host);
}

HandshakePolicy::Verdict HandshakePolicy::check(const std::vector<std::string_view>& origins,
                                                const std::vector<std::string_view>& hosts) const
{
    if (hosts.size() > 1)
        return RefuseHosts;
    if (origins.size() > 1)
        return RefuseOrigins;
    if (!origins.empty()
        && std::find(allowedOrigins.begin(), allowedOrigins.end(), origins.front()) == allowedOrigins.end())
        return RefuseOrigin;
    if (loopbackOnly && !hosts.empty() && !isLoopbackHost(hosts.front()))
        return RefuseHost;
    return Accept;
}

} // namespace zc::server
