#pragma once
// The messages of the command server: the greeting, the echo reply, the
// request marker, the decoding of a request and the result reply.
#include "editor/RequestValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <optional>
#include <string>
#include <string_view>

namespace zc::server {

// Sent once the WebSocket handshake of a connection is complete.
inline constexpr std::string_view kGreeting = "0,welcome!";

// The answer to every data frame that is not a request, byte for byte.
inline constexpr std::string_view kEchoReply =
    "1{\"Content\":\"%7B%22command%22%3A%22echo%22%7D\",\"Height\":0,\"Info\":\"\",\"LocalPath\":\"\","
    "\"Result\":0,\"Type\":0,\"Ver\":\"1.0.0.2\",\"Width\":0,\"command\":\"echo\",\"x\":0,\"y\":0}";

// A frame is a request when its raw bytes hold this key name. Every request
// carries its command type (-1: ignore the request), and letters stand
// unescaped in percent-encoded text, so the name is there literally.
inline constexpr std::string_view kRequestMarker = "CmdType";

bool isRequest(std::string_view frame);

// What a request frame reads as. The request is none when the text is not a
// JSON object; the capture then runs with the defaults.
struct DecodedRequest {
    enum Outcome { Parsed, NotJson, NotUtf8 };
    Outcome outcome = NotJson;
    // The percent-decoded text; empty when the escapes were not UTF-8.
    QString text;
    std::optional<Request> request;
};

// Bytes up to the first NUL, one character per byte, the first character
// dropped, percent escapes decoded as UTF-8, then parsed as JSON. Escapes
// that are not UTF-8 read like text that is not JSON: the defaults.
DecodedRequest decodeRequest(std::string_view frame);

// An outgoing text message in pieces, sent as one frame without being
// joined first: a result's picture is megabytes.
struct Message {
    std::string head;
    QByteArray picture;
    std::string tail;

    bool empty() const { return head.empty() && picture.isEmpty() && tail.empty(); }
    std::size_t size() const { return head.size() + size_t(picture.size()) + tail.size(); }
    std::string joined() const;
};

// The result reply: "1" and the pretty-printed server form of a result, the
// members of `result` with `content` as its "Content" (any "Content" of
// `result` itself is left out). `content` is base64 text, which needs no
// JSON escapes, so it goes in as it is, uncopied. The bytes are the JSON
// writer's for the whole dictionary, "Content" sorting first of the
// server form's members.
Message resultReply(const QJsonObject& result, const QByteArray& content);

} // namespace zc::server
