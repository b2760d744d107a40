// The command server in-process: its options, who may connect, how a
// request frame reads, and the listeners spoken to by a real WebSocket
// client over loopback (results come from a stand-in hand-over).
#include "Fixture.h"

#include "editor/ServerResultSink.h"
#include "shell/CommandServer.h"
#include "shell/server/CloseCodeStream.h"
#include "shell/server/HandshakePolicy.h"
#include "shell/server/Protocol.h"
#include "shell/server/ServerOptions.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace zc::test {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using server::ServerOptions;

// Each row is a list of arguments and what it must parse to. A row expected to be Invalid is held
// only to its mode and to having an error text.
TEST(ServerOptionsTest, Table)
{
    struct Case {
        QStringList args;
        ServerOptions::Mode mode;
        QString first, second, listen;
        QStringList origins;
    };
    const QString d1 = QStringLiteral("30101"), d2 = QStringLiteral("30102"), lo = QStringLiteral("127.0.0.1");
    // A ports value needs a comma and two plain decimal numbers up to 65535. The second may be
    // empty, and 0 is accepted, but blanks, signs and "065536" are refused. A capture argument
    // works alone but not beside --server, and asking for help wins over --server.
    const QList<Case> cases = {
        {{}, ServerOptions::OneShot, d1, d2, lo, {}},
        {{"startfromlocal,p,r,,0,2,0,0,0,0"}, ServerOptions::OneShot, d1, d2, lo, {}},
        {{"--server"}, ServerOptions::Server, d1, d2, lo, {}},
        {{"--ports", "4000,4001", "--server"}, ServerOptions::Server, "4000", "4001", lo, {}},
        {{"--server", "--ports", "4000,"}, ServerOptions::Server, "4000", "", lo, {}},
        {{"--server", "--listen", "::1", "--allow-origin", "https://a.example", "--allow-origin", "http://b:8080"},
         ServerOptions::Server, d1, d2, "::1", {"https://a.example", "http://b:8080"}},
        {{"--server", "--ports", "4000"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "4000,70000"}, ServerOptions::Invalid, "4000", d2, lo, {}},
        {{"--server", "--ports", "-1,2"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "0,0"}, ServerOptions::Server, "0", "0", lo, {}},
        {{"--server", "--ports", " 4000,4001"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "4000, 4001"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "4000\t,4001"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "4000,4001 "}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "+4000,4001"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--ports", "4000,065536"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--listen", "localhost"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--listen"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--allow-origin", ""}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "startfromlocal,p,r,,0,2,0,0,0,0"}, ServerOptions::Invalid, d1, d2, lo, {}},
        {{"--server", "--help"}, ServerOptions::Help, d1, d2, lo, {}},
        {{"-h"}, ServerOptions::Help, d1, d2, lo, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ServerOptions o = server::parseServerOptions(c.args);
        EXPECT_EQ(o.mode, c.mode);
        // The error text and the mode must agree in both directions: an accepted line carries no
        // error and a refused one always explains itself.
        EXPECT_EQ(o.error.isEmpty(), c.mode != ServerOptions::Invalid);
        // The remaining columns of an Invalid row are placeholders, since a refused line gives no
        // settings to rely on.
        if (c.mode == ServerOptions::Invalid)
            continue;
        EXPECT_EQ(o.firstPort, c.first);
        EXPECT_EQ(o.secondPort, c.second);
        EXPECT_EQ(o.listenAddress, c.listen);
        EXPECT_EQ(o.allowedOrigins, c.origins);
    }
}

TEST(ServerOptionsTest, WarnsOfOptionsThatLetOthersCapture)
{
    struct Case {
        QStringList args;
        QStringList warnedOf; // the option value each warning names, in order
    };
    const QList<Case> cases = {
        {{"--server"}, {}},
        {{"--server", "--listen", "::1", "--allow-origin", "https://app.example"}, {}},
        {{"--server", "--listen", "0.0.0.0"}, {"0.0.0.0"}},
        {{"--server", "--allow-origin", "null"}, {"null"}},
        {{"--server", "--allow-origin", "file://", "--allow-origin", "https://a.example", "--allow-origin", "FILE:///x"},
         {"file://", "FILE:///x"}},
        {{"--server", "--listen", "192.0.2.1", "--allow-origin", "null"}, {"192.0.2.1", "null"}},
        {{"--server", "--allow-origin", "https://null.example"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const QStringList warnings = server::optionWarnings(server::parseServerOptions(c.args));
        // Fatal when the counts differ, because the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(warnings.size(), c.warnedOf.size());
        for (qsizetype i = 0; i < warnings.size(); ++i) {
            EXPECT_TRUE(warnings[i].startsWith(QStringLiteral("warning: "))) << warnings[i].toStdString();
            EXPECT_TRUE(warnings[i].contains(QStringLiteral(" ") + c.warnedOf[i])) << warnings[i].toStdString();
        }
    }
}

TEST(HandshakePolicyTest, LoopbackHosts)
{
    // Letter case, a trailing dot and a numeric port make no difference, and all of 127.x.x.x
    // counts, as does its IPv6-mapped form. The name must match as a whole:
    // "localhost.evil.example" merely begins like a loopback host. A malformed port or an unclosed
    // bracket is refused too.
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},        {"LOCALHOST:30101", true}, {"localhost.", true},
        {"127.0.0.1", true},        {"127.0.0.1:30101", true}, {"127.255.3.4:1", true},
        {"[::1]", true},            {"[::1]:30101", true},     {"[::ffff:127.0.0.1]:80", true},
        {"evil.example", false},    {"evil.example:30101", false}, {"localhost.evil.example", false},
        {"127.0.0.1.evil.example", false}, {"10.0.0.1:30101", false}, {"0.0.0.0", false},
        {"[::2]:30101", false},     {"localhost:x", false},    {"127.0.0.1:30101:1", false},
        {"", false},                {"[::1", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(server::isLoopbackHost(host), loopback) << host;

    using V = server::HandshakePolicy::Verdict;
    // The default: no Origin is allowed, so every browser page is refused
    // and only native clients (no Origin) connect.
    const server::HandshakePolicy byDefault;
    // The first argument holds the Origin headers and the second the Host headers, each as a list,
    // so that an absent header differs from an empty one and repeats can be seen.
    EXPECT_EQ(byDefault.check({}, {"127.0.0.1:30101"}), V::Accept);
    // An Origin header that is present but empty is still an Origin and is refused, and pages
    // served from loopback get no exception.
    for (const char* origin : {"https://app.example", "null", "", "http://localhost:30101", "http://127.0.0.1"})
        EXPECT_EQ(byDefault.check({origin}, {"localhost"}), V::RefuseOrigin) << origin;

    server::HandshakePolicy policy;
    policy.allowedOrigins = {"https://app.example"};
    using Headers = std::vector<std::string_view>;
    const struct {
        Headers origins, hosts;
        V verdict;
    } verdicts[] = {
        {{}, {"127.0.0.1:1"}, V::Accept}, // a native client
        {{}, {}, V::Accept},
        {{"https://app.example"}, {"localhost"}, V::Accept},
        {{"https://evil.example"}, {"localhost"}, V::RefuseOrigin},
        {{"null"}, {"localhost"}, V::RefuseOrigin}, // a sandboxed page
        {{"https://app.example.evil"}, {"localhost"}, V::RefuseOrigin},
        {{}, {"rebound.evil.example:30101"}, V::RefuseHost},
        // Twice, whichever comes first: neither counts.
        {{}, {"127.0.0.1:1", "evil.example"}, V::RefuseHosts},
        {{}, {"evil.example", "127.0.0.1:1"}, V::RefuseHosts},
        {{}, {"localhost", "localhost"}, V::RefuseHosts},
        {{"https://app.example", "https://evil.example"}, {"localhost"}, V::RefuseOrigins},
        {{"https://app.example", "https://app.example"}, {"localhost"}, V::RefuseOrigins},
        {{"https://app.example", "https://app.example"}, {"localhost", "evil.example"}, V::RefuseHosts},
    };
    for (const auto& c : verdicts)
        EXPECT_EQ(policy.check(c.origins, c.hosts), c.verdict)
            << c.origins.size() << " origins, " << c.hosts.size() << " hosts";
    // This lifts the check of the host's name only. Two Host headers are still refused, as the
    // second expectation shows.
    policy.loopbackOnly = false; // listening on a public address: any Host
    EXPECT_EQ(policy.check({}, {"192.0.2.7:30101"}), V::Accept);
    EXPECT_EQ(policy.check({}, {"192.0.2.7:30101", "192.0.2.8"}), V::RefuseHosts);
}

// A frame is recognised by the text "CmdType" in its raw bytes. Decoding then drops the first
// character, resolves the percent escapes, checks for UTF-8 and parses a JSON object, and the
// outcome names the stage that failed.
TEST(ServerProtocolTest, RequestFrames)
{
    using D = server::DecodedRequest;
    struct Case {
        std::string frame;
        bool isRequest;
        D::Outcome outcome;
        const char* json; // the request it reads as
    };
    static constexpr char kWithNul[] = "0%7B%22CmdType%22%3A0%7D\0%7B%22x%22";
    // The length is passed explicitly because building the string from the pointer alone would
    // stop at the embedded NUL. The one subtracted is the literal's own terminator.
    const std::string nul(kWithNul, sizeof kWithNul - 1);
    // A frame that begins with the object's brace loses that brace and is NotJson. An array is
    // NotJson as well, since a request must be an object. A bad escape such as %G1, or one cut
    // short at the end, is reported as NotUtf8 like invalid bytes are.
    const Case cases[] = {
        {"hello", false, D::NotJson, nullptr},
        {"CmdTyp", false, D::NotJson, nullptr},
        {"0%7B%22CmdType%22%3A0%2C%22AutoCaptureFlag%22%3A2%7D", true, D::Parsed, R"({"CmdType":0,"AutoCaptureFlag":2})"},
        // the first character is dropped whatever it is
        {"{\"CmdType\":1,\"x\":5}", true, D::NotJson, nullptr},
        {"x{\"CmdType\":1,\"x\":5}", true, D::Parsed, R"({"CmdType":1,"x":5})"},
        // "+" is not a space; UTF-8 escapes make the text
        {"0%7B%22CmdType%22%3A0%2C%22SetSaveName%22%3A%22a+b%20%E6%88%AA%22%7D", true, D::Parsed,
         R"({"CmdType":0,"SetSaveName":"a+b 截"})"},
        // bytes after a NUL are not read
        {nul, true, D::Parsed, R"({"CmdType":0})"},
        {"0CmdType: not json", true, D::NotJson, nullptr},
        {"0[\"CmdType\"]", true, D::NotJson, nullptr},
        {"0%7B%22CmdType%22%3A0%2C%22t%22%3A%22%FF%FE%22%7D", true, D::NotUtf8, nullptr},
        {"0%7B%22CmdType%22%3A0%2C%22t%22%3A%22%C3%22%7D", true, D::NotUtf8, nullptr},
        {"0%7B%22CmdType%22%3A0%2C%22t%22%3A%22%G1%22%7D", true, D::NotUtf8, nullptr},
        {"0%7B%22CmdType%22%3A0%7D%2", true, D::NotUtf8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Frames that are not requests stop here, so the outcome in their rows is not compared.
        EXPECT_EQ(server::isRequest(c.frame), c.isRequest);
        if (!c.isRequest)
            continue;
        const D d = server::decodeRequest(c.frame);
        EXPECT_EQ(d.outcome, c.outcome);
        // A decoded request exists exactly when the row names its JSON. A refused frame must not
        // hand over a partial object.
        EXPECT_EQ(d.request.has_value(), c.json != nullptr);
        if (c.json) {
            EXPECT_EQ(*d.request, QJsonDocument::fromJson(c.json).object());
        }
    }
}

TEST(ServerProtocolTest, ResultReplyIsThePrettyPrintedDictionary)
{
    // The reply's bytes for fixed results: "1", then the object indented by
    // four spaces, one member a line, "Content" first and the others by
    // name, a line end after the closing brace.
    const QJsonObject members{{"Type", 1}, {"x", 0}, {"y", 0}, {"Width", 1920}, {"Height", 1080},
                              {"Info", "{\"btnname\":\"finish\"}"}, {"Result", 0}, {"command", "CaptureCommand"},
                              {"LocalPath", ""}, {"Ver", "1.0.0.2"}};
    // The content is pasted in without escaping, so this suits base64 text but nothing with quotes
    // or backslashes. Slashes and plus signs must appear in the reply as they are. Names sort by
    // character code, which puts "Width" before "command".
    const auto withContent = [](const char* content) {
        return std::string("1{\n    \"Content\": \"") + content + "\",\n"
               "    \"Height\": 1080,\n"
               "    \"Info\": \"{\\\"btnname\\\":\\\"finish\\\"}\",\n"
               "    \"LocalPath\": \"\",\n"
               "    \"Result\": 0,\n"
               "    \"Type\": 1,\n"
               "    \"Ver\": \"1.0.0.2\",\n"
               "    \"Width\": 1920,\n"
               "    \"command\": \"CaptureCommand\",\n"
               "    \"x\": 0,\n"
               "    \"y\": 0\n"
               "}\n";
    };
    // A result that already has a Content member tests that the reply holds the member once, with
    // the picture passed beside it.
    QJsonObject stale = members;
    stale["Content"] = "not the picture";
    const struct {
        QJsonObject result;
        QByteArray content;
        std::string reply;
    } cases[] = {
        {members, "/9j/4AAQ+bW==", withContent("/9j/4AAQ+bW==")},
        {members, "", withContent("")},                            // a cancel
        {QJsonObject{}, "QUJD", "1{\n    \"Content\": \"QUJD\"\n}\n"}, // nothing but the picture
        {stale, "QUJD", withContent("QUJD")},                      // the picture given wins over a "Content" member
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(server::resultReply(c.result, c.content).joined(), c.reply);
    }
}

// A client's frame: FIN, the opcode, the length, a mask and the masked payload.
static std::string clientFrame(unsigned opcode, const std::string& payload)
{
    // The top bit marks a complete message, so opcode 1 gives 0x81 for text, 8 gives 0x88 for a
    // close and 9 gives 0x89 for a ping.
    std::string f(1, char(0x80 | opcode));
    // WebSocket clients must mask what they send. A fixed mask keeps the bytes the same on every
    // run.
    const unsigned char mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    // Up to 125 bytes the length sits in the second byte beside the mask bit. Beyond that the byte
    // holds 126 and two more bytes carry the length, high byte first, so 136 is sent as 0x00 0x88.
    // Payloads over 65535 bytes would not fit this helper.
    if (payload.size() < 126) {
        f += char(0x80 | payload.size());
    } else {
        f += char(0x80 | 126);
        f += char(payload.size() >> 8);
        f += char(payload.size() & 0xFF);
    }
    f.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i)
        f += char(payload[i] ^ mask[i % 4]);
    return f;
}

TEST(ClientFrameScannerTest, TellsACloseReasonThatIsNotUtf8)
{
    const std::string code = "\x03\xe8"; // 1000
    // A text frame longer than 125 bytes whose payload holds what looks like
    // a close frame: only real frame boundaries count.
    const std::string decoy = std::string(130, 'a') + "\x88\x84" + "\xff\xff\xff\xff";
    // A close payload is a two-byte code followed by the reason, so an empty payload or a bare
    // code has no reason to judge. Text that is not UTF-8 in other frames does not count. The
    // decoy is 130 + 2 + 4 = 136 bytes long, which also exercises the longer length form.
    const struct {
        const char* name;
        std::string bytes;
        bool bad;
    } cases[] = {
        {"a close with a UTF-8 reason", clientFrame(1, "hello") + clientFrame(8, code + "\xce\xba\xe1\xbd\xb9"), false},
        {"a close with no reason", clientFrame(8, code), false},
        {"an empty close", clientFrame(8, ""), false},
        {"a close with a lone surrogate", clientFrame(1, "hi") + clientFrame(8, code + "\xce\xba\xed\xa0\x80"), true},
        {"a close with a byte that is never UTF-8", clientFrame(8, code + "ok\xff"), true},
        {"a close cut short in a character", clientFrame(8, code + "\xce"), true},
        {"a long text frame with close-like bytes", clientFrame(1, decoy) + clientFrame(9, "p") + clientFrame(8, code), false},
        {"not UTF-8 in a text frame only", clientFrame(1, "\xff") + clientFrame(8, code + "fine"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // In two pieces split anywhere, and a byte at a time.
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            // A new scanner for each split, because it carries its position and its finding from
            // one feed to the next. Splits at 0 and at the full size also feed it an empty piece.
            server::ClientFrameScanner s;
            s.feed(b, split);
            s.feed(b + split, c.bytes.size() - split);
            EXPECT_EQ(s.closeReasonNotUtf8(), c.bad) << "split at " << split;
        }
        server::ClientFrameScanner s;
        // Single bytes make every header, length, mask and character arrive in parts, which two
        // pieces alone cannot do.
        for (size_t i = 0; i < c.bytes.size(); ++i)
            s.feed(b + i, 1);
        EXPECT_EQ(s.closeReasonNotUtf8(), c.bad);
    }
}

// A WebSocket client on loopback.
class Client {
public:
    // Connecting and upgrading block, and a refusal throws out of the constructor. The test of the
    // connection limit counts on that.
    explicit Client(unsigned short port)
    {
        m_ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        // Sends a loopback Host and no Origin header, which the default policy accepts as a native
        // client.
        m_ws.handshake("127.0.0.1", "/");
        // Has to stay above the largest reply the tests read, a picture of 10 MiB plus the JSON
        // around it.
        m_ws.read_message_max(16 << 20);
    }
    // A frame; a fault that sends nothing fails here instead of hanging.
    std::string read()
    {
        beast::flat_buffer b;
        // Empty until the read completes. This tells a read still waiting from one that finished
        // without an error.
        std::optional<beast::error_code> done;
        m_ws.async_read(b, [&](beast::error_code ec, std::size_t) { done = ec; });
        // An io_context that has run out of work stays stopped, so without the restart a second
        // call would return at once without reading. run_for ends as soon as the read completes
        // and uses the full ten seconds only when nothing comes.
        m_io.restart();
        m_io.run_for(std::chrono::seconds(10));
        if (!done) {
            // The pending handler refers to the local buffer and result, so it must finish before
            // this function is left. Closing the socket aborts the read, and the second run lets
            // the handler complete.
            beast::error_code ignored;
            m_ws.next_layer().close(ignored);
            m_io.restart();
            m_io.run();
            throw std::runtime_error("no frame within 10 s");
        }
        if (*done)
            throw beast::system_error(*done);
        return beast::buffers_to_string(b.data());
    }
    void write(std::string_view text)
    {
        m_ws.text(true);
        m_ws.write(net::buffer(text));
    }
    // Reads until the server closes; its close code.
    int closeCode()
    {
        // Messages that arrive before the close are read and discarded. -1 means the connection
        // ended without a close frame, so it can't be mistaken for a close code.
        beast::flat_buffer b;
        beast::error_code ec;
        while (!ec)
            m_ws.read(b, ec);
        return ec == websocket::error::closed ? int(m_ws.reason().code) : -1;
    }
    // Sends the close frame and waits for the server's own, so the closing handshake is over when
    // this returns.
    void close() { m_ws.close(websocket::close_code::normal); }

private:
    // Declared before the stream, which is built on it and must be destroyed first.
    net::io_context m_io;
    websocket::stream<tcp::socket> m_ws{m_io};
};

// Without its first character and with the escapes resolved, this reads {"CmdType":0}.
const std::string kRequest = "0%7B%22CmdType%22%3A0%7D";

// The listeners with a hand-over that records each request; the test ends
// the captures through the result sink, as the editor does.
class ServerTest : public PlatformTest {
protected:
    // Port 0 lets the system choose free ports, so a test can run beside another server. The
    // second listener starts without its delay, and the hand-over stores each request instead of
    // starting a capture.
    void SetUp() override
    {
        PlatformTest::SetUp();
        s_http_port = QStringLiteral("0");
        s_https_port = QStringLiteral("0");
        config.secondListenerDelay = std::chrono::milliseconds(0);
        config.handOver = [this](const std::optional<Request>& r) {
            // The lock is needed because the server calls this while the test's thread waits on
            // the same list.
            std::lock_guard<std::mutex> lock(m_mutex);
            handedOver.push_back(r);
            m_changed.notify_all();
        };
    }
    // The server goes first, because its hand-over uses the mutex and the condition variable. Both
    // are declared after it and would otherwise be destroyed before it. The port settings are
    // globals, so their usual values are put back for other tests.
    void TearDown() override
    {
        server.reset();
        s_http_port = QStringLiteral("30101");
        s_https_port = QStringLiteral("30102");
        PlatformTest::TearDown();
    }
    // The server is built from config at this point, so a test changes its limits and origins
    // before calling this.
    void startServer()
    {
        server = std::make_unique<CommandServer>(config);
        ASSERT_TRUE(server->start());
    }
    // The listener's real port, 0 for the first and 1 for the second, since the configured port is
    // only "0".
    unsigned short port(int i) { return server->boundPort(i); }
    // n is the total since the test began and not the number of new requests. Waiting before a
    // capture is finished makes sure the server already knows who asked.
    void waitForRequests(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return handedOver.size() >= n; });
        ASSERT_GE(handedOver.size(), n);
    }
    // Ends a capture the way the editor does, through the sink. The width serves as a tag by which
    // a test recognises which result reached a client.
    static void finishCapture(int code, int width)
    {
        serverResultSink()->resultReady(code, QJsonObject{{"Type", code}, {"Width", width}}, "/9j/");
    }
    // Drops the leading "1" that precedes the JSON object in each result frame.
    static QJsonObject reply(const std::string& frame)
    {
        EXPECT_EQ(frame.substr(0, 2), "1{");
        EXPECT_NE(frame.find('\n'), std::string::npos); // pretty-printed
        return QJsonDocument::fromJson(QByteArray::fromStdString(frame.substr(1))).object();
    }

    CommandServer::Config config;
    std::unique_ptr<CommandServer> server;
    std::vector<std::optional<Request>> handedOver;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

TEST_F(ServerTest, GreetsEchoesAndAnswersTheRequester)
{
    startServer();
    for (int listener : {0, 1}) {
        Client c(port(listener));
        EXPECT_EQ(c.read(), server::kGreeting);
        for (int i = 0; i < 3; ++i) {
            c.write("hello");
            EXPECT_EQ(c.read(), server::kEchoReply);
        }
        c.write(kRequest);
        // The list keeps the first listener's request, so the second pass waits for two in all.
        waitForRequests(size_t(listener) + 1);
        finishCapture(1, 640 + listener);
        const QJsonObject r = reply(c.read());
        EXPECT_EQ(r.value("Width").toInt(), 640 + listener);
        EXPECT_EQ(r.value("Content").toString(), QStringLiteral("/9j/"));
        // Answered once: the next frame is the echo.
        c.write("hello");
        EXPECT_EQ(c.read(), server::kEchoReply);
    }
    EXPECT_EQ(handedOver[0], QJsonDocument::fromJson(R"({"CmdType":0})").object());
}

TEST_F(ServerTest, OnlyTheLatestRequesterIsAnswered)
{
    startServer();
    // The same connection number on the other listener must not get it.
    Client a(port(0)), b(port(1)), bystander(port(1));
    for (Client* c : {&a, &b, &bystander})
        EXPECT_EQ(c->read(), server::kGreeting);
    // Client a asks first and b asks before that capture ends, so b takes over as the one to be
    // answered. Waiting after each write fixes the order, since the two connections belong to
    // different listeners.
    a.write(kRequest);
    waitForRequests(1);
    b.write("x%7B%22CmdType%22%3A0%2C%22AutoCaptureFlag%22%3A1%7D");
    waitForRequests(2);
    EXPECT_EQ(handedOver[1]->value("AutoCaptureFlag").toInt(), 1);
    // Either listener may wake first: a few rounds give the wrong one its chance.
    for (int round = 0; round < 8; ++round) {
        // Round 0 uses the request b has already made. Each later round adds one, so round 7 waits
        // for 9 in all, and the two requests after the loop are the 10th and the 11th.
        if (round > 0) {
            b.write(kRequest);
            waitForRequests(size_t(round) + 2);
        }
        finishCapture(2, round);
        EXPECT_EQ(reply(b.read()).value("Width").toInt(), round);
        // A wrongly sent result would arrive ahead of the echo, so reading the echo as the very
        // next frame shows that nothing else was sent.
        for (Client* c : {&a, &bystander}) {
            c->write("hello");
            EXPECT_EQ(c->read(), server::kEchoReply);
        }
    }

    // A requester that closes before the end gets nothing; the next works.
    {
        Client gone(port(0));
        gone.read();
        gone.write(kRequest);
        waitForRequests(10);
        gone.close();
    }
    a.write("hello");
    EXPECT_EQ(a.read(), server::kEchoReply); // its close has been handled
    // This result has no requester left. If it were kept for later, the next request would read
    // width 7 instead of 8.
    finishCapture(1, 7);
    a.write(kRequest);
    waitForRequests(11);
    finishCapture(1, 8);
    EXPECT_EQ(reply(a.read()).value("Width").toInt(), 8);
}

TEST_F(ServerTest, AResultGoesOnlyToTheRequesterOfItsCapture)
{
    startServer();
    Client a(port(0)), b(port(1));
    for (Client* c : {&a, &b})
        EXPECT_EQ(c->read(), server::kGreeting);
    // A CmdType of -1 is still handed over, so it can be waited for, but it must not make its
    // sender the one to be answered.
    const std::string ignored = "0%7B%22CmdType%22%3A-1%7D";
    // An ignored request, before or after, takes nothing from the capture
    // under way.
    for (const bool ignoredFirst : {false, true}) {
        SCOPED_TRACE(ignoredFirst ? "ignored first" : "ignored second");
        // The count is taken afresh because the list grows by two on each pass, from 0 to 2 to 4.
        // That is why the single request after the loop waits for 5.
        const size_t n = handedOver.size();
        (ignoredFirst ? b : a).write(ignoredFirst ? ignored : kRequest);
        // Without waiting here the two requests could reach the server in either order, and the
        // pass would no longer test the one it names.
        waitForRequests(n + 1);
        (ignoredFirst ? a : b).write(ignoredFirst ? kRequest : ignored);
        waitForRequests(n + 2);
        finishCapture(1, 11);
        EXPECT_EQ(reply(a.read()).value("Width").toInt(), 11);
        for (Client* c : {&a, &b}) {
            c->write("hello");
            EXPECT_EQ(c->read(), server::kEchoReply);
        }
    }
    // A result after the requester's own has gone, or with no capture
    // asked for, goes to nobody.
    finishCapture(2, 12);
    b.write(ignored);
    waitForRequests(5);
    finishCapture(2, 13);
    for (Client* c : {&a, &b}) {
        c->write("hello");
        EXPECT_EQ(c->read(), server::kEchoReply);
    }
}

TEST_F(ServerTest, QueuedRepliesAreBoundedInBytes)
{
    // Replies of 4 MiB: two may wait for one connection, three in all.
    const QByteArray picture(4 << 20, 'A');
    // Two replies of 4 MiB fit into 9 MiB for one connection and a third would make 12. Over all
    // connections three replies fit into 13 MiB and a fourth would make 16. The limits leave room
    // for the JSON around each picture.
    config.maxQueuedBytes = 9 << 20;
    config.maxTotalQueuedBytes = 13 << 20;
    startServer();
    auto finish = [&](const QByteArray& content) {
        serverResultSink()->resultReady(1, QJsonObject{{"Type", 1}}, content);
    };
    // Raw connections that upgrade and then read nothing more.
    net::io_context io;
    // The stream is held by pointer so that a test can drop a single connection with reset. As the
    // client reads nothing, the socket buffers fill up and the replies stay queued in the server.
    auto idle = [&] {
        auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
        ws->next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port(0)));
        ws->handshake("127.0.0.1", "/");
        return ws;
    };
    // n is again the running total. Waiting for it before finishing ties the result to this
    // connection and not to the one that asked before.
    auto ask = [&](websocket::stream<tcp::socket>& ws, size_t n) {
        ws.write(net::buffer(kRequest));
        waitForRequests(n);
        finish(picture);
    };
    // Ends by the server: the bytes read before the end are a few replies
    // at most, and no close frame comes.
    auto endedByServer = [&](websocket::stream<tcp::socket>& ws) {
        // Reads the TCP socket below the WebSocket layer, because the server drops the connection
        // without a closing handshake. The count therefore includes the greeting and the frame
        // headers.
        tcp::socket& s = ws.next_layer();
        s.non_blocking(false);
        std::size_t got = 0;
        beast::error_code ec;
        char buf[65536];
        while (!ec)
            got += s.read_some(net::buffer(buf), ec);
        return got;
    };
    // The counters change on the server's side some time after the sockets do, so they are polled
    // for about five seconds before the condition is judged a last time.
    auto waitUntil = [&](auto done) {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };

    // One connection: the third reply would take it over 9 MiB.
    auto first = idle();
    for (size_t i = 1; i <= 3; ++i)
        ask(*first, i);
    // Fewer bytes than three pictures means that the third reply was not delivered in full before
    // the connection ended.
    EXPECT_LT(endedByServer(*first), size_t(3 * picture.size()));
    EXPECT_TRUE(waitUntil([&] { return server->queuedBytes.load() == 0; })) << server->queuedBytes.load();

    // Three connections with two and one replies waiting: the next would
    // take the total over 13 MiB, and closes the connection it is for.
    auto x = idle(), y = idle(), z = idle();
    ask(*x, 4);
    ask(*x, 5);
    ask(*y, 6);
    // All three replies must be counted before z asks. Otherwise the total could still be low
    // enough to let the fourth one in.
    EXPECT_TRUE(waitUntil([&] { return server->queuedBytes.load() >= 3 * size_t(picture.size()); }));
    ask(*z, 7);
    // Not even one whole picture may arrive: the reply that would break the total is dropped
    // together with its connection, and x and y keep theirs.
    EXPECT_LT(endedByServer(*z), size_t(picture.size()));
    // The others are still there; once they go, nothing is held.
    EXPECT_TRUE(waitUntil([&] { return server->openConnections.load() == 2; })) << server->openConnections.load();
    x.reset();
    y.reset();
    EXPECT_TRUE(waitUntil([&] { return server->queuedBytes.load() == 0 && server->openConnections.load() == 0; }));

    // A reply alone goes out whatever its size.
    const QByteArray large(10 << 20, 'B');
    // 10 MiB is more than the 9 MiB allowed for a connection, but nothing else is queued for this
    // one. The client reads, so the reply drains and arrives whole.
    Client reader(port(1));
    reader.read();
    reader.write(kRequest);
    waitForRequests(8);
    finish(large);
    EXPECT_EQ(reply(reader.read()).value("Content").toString().size(), large.size());
}

TEST_F(ServerTest, BoundsAndStop)
{
    config.maxMessageBytes = 1024;
    config.maxConnections = 3;
    startServer();
    std::vector<std::unique_ptr<Client>> clients;
    // The connections alternate between the listeners as 0, 1, 0, so the limit of three is shown
    // to count both together.
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port(i % 2)));
        EXPECT_EQ(clients.back()->read(), server::kGreeting);
    }
    EXPECT_ANY_THROW(Client{port(0)}); // refused: three are open
    for (auto& c : clients) {
        c->write("hello");
        EXPECT_EQ(c->read(), server::kEchoReply);
    }
    // One byte over the limit of 1024 is enough to have the connection closed as too big.
    clients[0]->write(std::string(1025, 'a'));
    EXPECT_EQ(clients[0]->closeCode(), int(websocket::close_code::too_big));
    // Destroying the client closes its socket and so frees one of the three places.
    clients.erase(clients.begin());
    // The freed place is taken again once the server has seen the close.
    std::unique_ptr<Client> again;
    // A refused attempt throws and is tried again after 20 ms, for about two seconds at most,
    // since the test can't tell when the server has noticed the close.
    for (int attempt = 0; attempt < 100 && !again; ++attempt) {
        try {
            again = std::make_unique<Client>(port(0));
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(again);
    EXPECT_EQ(again->read(), server::kGreeting);

    // The stop closes every connection with "going away".
    std::thread stopper([&] { server->stop(); });
    // The stop runs on its own thread so that this one can read the close frames and answer them
    // meanwhile. It is joined before the port is tried again.
    EXPECT_EQ(again->closeCode(), int(websocket::close_code::going_away));
    for (auto& c : clients)
        EXPECT_EQ(c->closeCode(), int(websocket::close_code::going_away));
    stopper.join();
    // With the server stopped, nothing may accept a connection on its former port.
    EXPECT_THROW(Client{port(0)}, std::exception);
}

// A raw request to the port; the status line of the response, or "" when
// the server closes without one.
std::string statusLine(unsigned short port, const std::string& request)
{
    net::io_context io;
    tcp::socket s(io);
    s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    net::write(s, net::buffer(request));
    std::string got;
    beast::error_code ec;
    char buf[512];
    // Stops at the blank line that ends the headers. After a successful upgrade the connection
    // stays open, so reading on until its end could block.
    while (!ec && got.find("\r\n\r\n") == std::string::npos) {
        const size_t n = s.read_some(net::buffer(buf), ec);
        got.append(buf, n);
    }
    // When no line end was received, the search gives npos and the whole text is returned, which
    // is "" for a connection closed without a response.
    return got.substr(0, got.find("\r\n"));
}

std::string upgrade(const std::string& host, const std::string& extra)
{
    // The extra headers must be empty or complete lines with their own line ends, because the
    // final line end closes the header block.
    return "GET / HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           extra + "\r\n";
}

const std::string kSwitching = "HTTP/1.1 101 Switching Protocols", kForbidden = "HTTP/1.1 403 Forbidden";

// Raw handshakes: who may upgrade, and a plain HTTP request left unanswered.
TEST_F(ServerTest, HandshakeChecks)
{
    config.allowedOrigins = {QStringLiteral("https://app.example")};
    startServer();
    const std::string port0 = std::to_string(port(0));
    // Both headers are checked independently: an allowed host does not make up for a foreign
    // origin, and a foreign host is refused even without an Origin. The last request asks for no
    // upgrade and gets no status line at all.
    const std::pair<std::string, std::string> cases[] = {
        {upgrade("127.0.0.1:" + port0, ""), kSwitching},
        {upgrade("localhost:" + port0, "Origin: https://app.example\r\n"), kSwitching},
        {upgrade("localhost:" + port0, "Origin: https://evil.example\r\n"), kForbidden},
        {upgrade("rebound.evil.example:" + port0, ""), kForbidden},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ""},
    };
    for (const auto& [request, status] : cases)
        EXPECT_EQ(statusLine(port(0), request), status) << request;
}

// With no origin configured even a page from the server's own address is refused, and both
// listeners must apply the same rule. The handshake without an Origin shows that the refusals come
// from that header alone.
TEST_F(ServerTest, TheDefaultConfigurationRefusesEveryOrigin)
{
    startServer();
    for (int listener : {0, 1}) {
        const std::string host = "127.0.0.1:" + std::to_string(port(listener));
        EXPECT_EQ(statusLine(port(listener), upgrade(host, "")), kSwitching) << "a native client";
        // A page of any site, a sandboxed page, and one served from this very port.
        for (const std::string& origin : std::vector<std::string>{"https://app.example", "null", "http://" + host})
            EXPECT_EQ(statusLine(port(listener), upgrade(host, "Origin: " + origin + "\r\n")), kForbidden) << origin;
    }
}

} // namespace

} // namespace zc::test
