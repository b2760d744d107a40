/*
 * Reads loosely typed JSON members and separator-joined texts as ints, strings and lists, with
 * fallbacks instead of errors. intOfValue passes texts on to intOfText; requestIntValue checks the
 * kind first, so its caller can tell an unusable value from a real 0. No state is kept between
 * calls.
 */
#include "editor/RequestValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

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
        // v is at most 2147483648 before each step, so the product fits 64 bits; the cap lies one
        // above INT_MAX so that "-2147483648" stays exact.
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
        // The integer part's low 32 bits, as the platform's integer value of
        // a number gives them (0xFF0000FF stays red, 4294967295 is -1). Past
        // the 64-bit range, where that conversion is undefined, the ends of
        // the int range.
        const double t = std::trunc(value.toDouble());
        if (std::isnan(t))
            return 0;
        constexpr double k2p63 = 9223372036854775808.0;
        if (t >= k2p63)
            return INT_MAX;
        if (t < -k2p63)
            return INT_MIN;
        // 4278190335 (0xFF0000FF) keeps its low 32 bits and comes out as -16776961.
        return int(std::int32_t(std::uint32_t(std::uint64_t(std::int64_t(t)))));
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
    // Fifteen significant digits print 0.1 as "0.1"; 1234567890123456 is rounded to
    // "1.23456789012346e+15".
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
    // Stops one item short to leave room for the rest: "a|b|c" with maxItems 2 gives "a" and
    // "b|c". A maxItems below 1 still gives one item.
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
