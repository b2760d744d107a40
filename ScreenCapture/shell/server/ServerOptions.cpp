#include "shell/server/ServerOptions.h"

#include "shell/server/HandshakePolicy.h"

#include <boost/asio/ip/address.hpp>

namespace zc::server {

// Decimal digits and nothing else: no sign, no white space.
static bool isPortText(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return text.toInt() <= 65535;
}

ServerOptions parseServerOptions(const QStringList& arguments)
{
    ServerOptions o;
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        o.mode = ServerOptions::Help;
        return o;
    }
    if (!arguments.contains(QStringLiteral("--server")))
        return o;
    o.mode = ServerOptions::Server;
    // Hands back a copy of o, marked Invalid; values read before the bad argument are still in it,
    // so callers must look at the mode first.
    auto fail = [&](const QString& why) {
        o.mode = ServerOptions::Invalid;
        o.error = why;
        return o;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--server"))
            continue;
        const bool takesValue = a == QStringLiteral("--ports") || a == QStringLiteral("--listen")
            || a == QStringLiteral("--allow-origin");
        if (!takesValue)
            return fail(QStringLiteral("unknown option %1").arg(a));
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("%1 needs a value").arg(a));
        // The next argument is taken as the value whatever it looks like: in "--listen --server"
        // the value is "--server", which the address check then refuses. The reference a still
        // names the option after i moves on.
        const QString value = arguments[++i];
        if (a == QStringLiteral("--ports")) {
            const QStringList ports = value.split(u',');
            // "30101," splits into two parts with the second empty, which is accepted; "30101"
            // alone is one part and fails.
            if (ports.size() != 2 || !isPortText(ports[0]) || !(ports[1].isEmpty() || isPortText(ports[1])))
                return fail(QStringLiteral("--ports takes two port numbers: P1,P2 (P2 may be empty)"));
            o.firstPort = ports[0];
            o.secondPort = ports[1];
        } else if (a == QStringLiteral("--listen")) {
            boost::system::error_code ec;
            // Parsed only to check it. The text itself is stored, and the listener parses it again
            // when it binds.
            boost::asio::ip::make_address(value.toStdString(), ec);
            if (ec)
                return fail(QStringLiteral("--listen takes an IPv4 or IPv6 address, not %1").arg(value));
            o.listenAddress = value;
        } else {
            if (value.isEmpty())
                return fail(QStringLiteral("--allow-origin takes an origin such as https://app.example"));
            // Origins add up over repeated options, while a repeated --ports or --listen replaces
            // the earlier value.
            o.allowedOrigins.append(value);
        }
    }
    return o;
}

QStringList optionWarnings(const ServerOptions& options)
{
    QStringList out;
    if (!isLoopbackAddress(options.listenAddress.toStdString()))
        out << QStringLiteral("warning: listening on %1, which is not a loopback address: anyone who can reach "
                              "these ports can capture this screen")
                   .arg(options.listenAddress);
    for (const QString& origin : options.allowedOrigins)
        if (origin == QStringLiteral("null") || origin.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
            out << QStringLiteral("warning: --allow-origin %1 is no one site's origin: any local file, and any "
                                  "page that sandboxes itself, can then capture this screen")
                       .arg(origin);
    return out;
}

QString usageText(const QString& program)
{
    // arg() puts the program path in both places marked %1. The default ports and address are
    // written out in the text, so they must be changed together with those in ServerOptions.
    return QStringLiteral(
               "Usage:\n"
               "  %1 \"startfromlocal,PARAMS.json,RESULT.json,,HIDE,MODE,X,Y,W,H[,WATERMARK[,PICTURE]]\"\n"
               "      one capture; the result goes to RESULT.json and the exit status\n"
               "  %1 --server [--ports P1,P2] [--listen ADDRESS] [--allow-origin ORIGIN]...\n"
               "      serve capture requests over WebSocket until SIGINT or SIGTERM\n"
               "\n"
               "Options of the server mode:\n"
               "  --ports P1,P2          the two listening ports (default 30101,30102; P2 may be empty)\n"
               "  --listen ADDRESS       the address to listen on (default 127.0.0.1); any other than a\n"
               "                         loopback address lets other machines capture this screen\n"
               "  --allow-origin ORIGIN  a web origin whose pages may connect (repeatable; by default\n"
               "                         a handshake that carries an Origin header is refused)\n"
               "  --help                 this text\n"
               "\n"
               "A request is a text frame: one leading character, then the percent-encoded JSON object\n"
               "of the request keys, which must hold \"CmdType\" (0 captures, -1 is ignored).\n")
        .arg(program);
}

} // namespace zc::server
