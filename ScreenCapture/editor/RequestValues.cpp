#include "editor/RequestValues.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zc {

int intOfText(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 1LL + INT_MAX) // stay clear of overflow; the clamp below decides
            v = 1LL + INT_MAX;
    }
    if (negative)
        v = -v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int intOfValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        return int(std::clamp(std::trunc(d), double(INT_MIN), double(INT_MAX)));
    }
    case QJsonValue::String:
        return intOfText(value.toString());
    default:
        return 0;
    }
}

std::optional<QString> textOfValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return std::nullopt;
}

std::optional<int> requestIntValue(const Request& r, const QString& key)
{
    const QJsonValue v = r.value(key);
    if (v.isDouble() || v.isString() || v.isBool())
        return intOfValue(v);
    return std::nullopt;
}

QStringList barList(const QString& text) { return text.split(u'|', Qt::KeepEmptyParts); }

QStringList barList(const QString& text, qsizetype maxItems) { return splitFirst(text, u'|', maxItems); }

QStringList splitFirst(const QString& text, QChar separator, qsizetype maxItems)
{
    QStringList items;
    qsizetype from = 0;
    while (items.size() + 1 < maxItems) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        items.append(text.mid(from, at - from));
        from = at + 1;
    }
    items.append(text.mid(from));
    return items;
}

} // namespace zc
