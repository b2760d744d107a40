#pragma once
// The command-line options of the server mode.
#include <QString>
#include <QStringList>

namespace zc::server {

struct ServerOptions {
    enum Mode { OneShot, Server, Help, Invalid };
    Mode mode = OneShot;
    // Port texts of the two listeners; an empty second one starts only the first.
    QString firstPort = QStringLiteral("30101");
    QString secondPort = QStringLiteral("30102");
    QString listenAddress = QStringLiteral("127.0.0.1");
    // Origins a browser page may connect from; none by default.
    QStringList allowedOrigins;
    QString error; // why the options are Invalid
};

// The arguments after the program path. Without "--server" or "--help" the
// arguments are the launch's and nothing is taken from them.
ServerOptions parseServerOptions(const QStringList& arguments);

// The warnings a server with these options starts with: options that let
// more than this machine's own programs capture the screen.
QStringList optionWarnings(const ServerOptions& options);

QString usageText(const QString& program);

} // namespace zc::server
