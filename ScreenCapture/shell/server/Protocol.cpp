#include "shell/server/Protocol.h"

#include "shell/AppDelegate.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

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

// Base64 needs no JSON escapes, so the picture can be written as it is.
static bool isBase64(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<bool, 256> t{};
        for (const unsigned char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
            t[c] = true;
        return t;
    }();
    bool ok = true;
    for (const char c : bytes)
        ok &= table[static_cast<unsigned char>(c)];
    return ok;
}

std::string resultReply(const QJsonObject& result, const std::optional<QByteArray>& base64)
{
    // A whole screen is megabytes of base64: serialising it through the
    // JSON writer costs more than the rest of the reply. The rest goes
    // through the writer; the picture is put in as the first member.
    const QString key = QStringLiteral("Content");
    const QJsonValue content = result.value(key);
    // Latin-1 turns anything beyond it into "?", which is not base64.
    const QByteArray picture =
        !content.isString() ? QByteArray() : base64 ? *base64 : content.toString().toLatin1();
    if (!content.isString() || (!base64 && !isBase64(picture))) {
        const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
        return '1' + json.toStdString();
    }
    // The other members into an object of their own: removing the picture
    // from a copy would first copy the picture.
    QJsonObject rest;
    for (auto it = result.constBegin(); it != result.constEnd(); ++it)
        if (it.key() != key)
            rest.insert(it.key(), it.value());
    const QByteArray json = QJsonDocument(rest).toJson(QJsonDocument::Indented);
    // json is "{\n" members "}\n", or "{\n}\n" when nothing else is there.
    static constexpr std::string_view kKey = "    \"Content\": \"";
    std::string reply;
    reply.reserve(size_t(json.size() + picture.size()) + kKey.size() + 8);
    reply += "1{\n";
    reply += kKey;
    reply.append(picture.constData(), size_t(picture.size()));
    reply += '"';
    const bool more = json.size() > 4;
    reply += more ? ",\n" : "\n";
    reply.append(json.constData() + 2, size_t(json.size() - 2));
    return reply;
}

} // namespace zc::server
