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
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        out.outcome = DecodedRequest::Parsed;
        out.request = doc.object();
    }
    return out;
}

std::string resultReply(const QJsonObject& result)
{
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    std::string reply;
    reply.reserve(size_t(json.size()) + 1);
    reply += '1';
    reply.append(json.constData(), size_t(json.size()));
    return reply;
}

} // namespace zc::server
