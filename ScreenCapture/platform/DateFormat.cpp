#include "platform/DateFormat.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace zc {

QString formatDate(const QString& pattern, const QDateTime& when, const char* locale)
{
    const icu::UnicodeString icuPattern(reinterpret_cast<const char16_t*>(pattern.utf16()), int32_t(pattern.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The formatter takes the default time zone, which ICU reads from the
    // system like Qt's local time.
    icu::SimpleDateFormat format(icuPattern, locale ? icu::Locale(locale) : icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString text;
    format.format(UDate(when.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace zc
