#pragma once
// How request values are read: the request is a JSON object whose members
// are numbers or texts; anything else (null, arrays, objects) counts as a
// value without a number or a text in it.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace zc {

using Request = QJsonObject;

// The decimal integer at the start of the text, after optional white space
// and an optional sign; 0 when no digit starts it; clamped to the int range.
int intOfText(const QString& text);

// A number gives the low 32 bits of its integer part (true and false give 1
// and 0), a text the integer at its start (clamped); anything else 0.
int intOfValue(const QJsonValue& value);

// Present: the key has a value of any kind.
inline bool isPresent(const Request& r, const QString& key) { return r.contains(key); }

// The int of the key's value; 0 when absent.
inline int requestInt(const Request& r, const QString& key) { return intOfValue(r.value(key)); }

// The key's text: a text unchanged, a number in its shortest decimal form;
// none for an absent key or a value of another kind.
std::optional<QString> textOfValue(const QJsonValue& value);
inline std::optional<QString> requestText(const Request& r, const QString& key)
{
    return r.contains(key) ? textOfValue(r.value(key)) : std::nullopt;
}

// The int of a key that holds a number, a text or a bool; none for an
// absent key or a value of another kind (null, array, object).
std::optional<int> requestIntValue(const Request& r, const QString& key);

// The text split at every "|": an empty text gives one empty item, two
// neighbouring separators an empty item between them.
QStringList barList(const QString& text);
// The same items as far as the caller reads them: at most maxItems, the
// last holding the rest of the text, so that a list of millions of items
// costs no more than the few that are used. With at most maxItems items the
// result is barList's.
QStringList barList(const QString& text, qsizetype maxItems);
// The text split at every separator the same way, at most maxItems items.
QStringList splitFirst(const QString& text, QChar separator, qsizetype maxItems);

} // namespace zc
