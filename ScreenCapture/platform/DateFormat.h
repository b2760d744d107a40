#pragma once
#include <QDateTime>
#include <QString>

namespace zc {

// The time as text in a Unicode date pattern ("YYYY" is the week-based
// year, "yyyy" the calendar year, "HH" 00-23), in the user's locale and
// local time zone, through ICU. `locale` names another locale ("de_DE").
QString formatDate(const QString& pattern, const QDateTime& when, const char* locale = nullptr);

} // namespace zc
