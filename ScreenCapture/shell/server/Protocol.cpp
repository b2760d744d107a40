/*
 * Turns request frames into JSON objects and capture results into reply text. Decoding never fails
 * outright: an unreadable request comes back with an outcome and no request object. The reply is
 * built around the picture text, which stays a piece of its own so that megabytes need not pass
 * through the JSON writer.
 */
#include "shell/server/Protocol.h"

#include "shell/AppDelegate.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zc::server {

bool isRequest(std::string_view frame)
{
    return frame.find(kRequestMarker) != std::string_view::npos;
}

DecodedRequest decodeRequest(std::string_view frame)
{
    const std::string_view upToNul = frame.substr(0, frame.find('\0'));
    const QString raw = QString::fromLatin1(upToNul.data(), qsizetype(upToNul.size())).mid(1);
    DecodedRequest out;
    const std::optional<QString> decoded = AppDelegate::decodeString(raw);
    if (!decoded) {
        out.outcome = DecodedRequest::NotUtf8;
        return out;
    }
    out.text = *decoded;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out.text.toUtf8(), &error);
    // Valid JSON that is not an object, such as an array, stays NotJson, though its text is kept
    // for the log.
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        out.outcome = DecodedRequest::Parsed;
        out.request = doc.object();
    }
    return out;
}

std::string Message::joined() const
{
    std::string out = head;
    out.append(picture.constData(), size_t(picture.size()));
    out += tail;
    return out;
}

Message resultReply(const QJsonObject& result, const QByteArray& content)
{
    QJsonObject rest = result;
    rest.remove(QStringLiteral("Content"));
    const QByteArray json = QJsonDocument(rest).toJson(QJsonDocument::Indented);
    // json is "{\n" members "}\n", or "{\n}\n" when nothing else is there.
    Message m;
    m.head = "1{\n    \"Content\": \"";
    m.picture = content;
    // An empty object is exactly 4 bytes, "{\n}\n", and takes no comma after the content. The
    // append skips the first 2 bytes, "{\n", which the head has already written.
    m.tail = json.size() > 4 ? "\",\n" : "\"\n";
    m.tail.append(json.constData() + 2, size_t(json.size() - 2));
    return m;
}

} // namespace zc::server
