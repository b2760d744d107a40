#include "platform/QtScaleRules.h"

#include <QList>
#include <QString>

#include <cmath>
#include <cstdlib>

namespace zc {

std::optional<QByteArray> processEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<QByteArray>(QByteArray(value)) : std::nullopt;
}

// Each resource line is "name:<blanks>value".
static bool onlyPlainXftDpi(const QByteArray& xResources)
{
    for (const QByteArray& line : xResources.split('\n')) {
        if (!line.startsWith("Xft."))
            continue;
        const qsizetype colon = line.indexOf(':');
        // Compared as text after trimming: blanks around 96 pass, while "96.0" or another Xft name
        // rules the shortcut out.
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi" || line.mid(colon + 1).trimmed() != "96")
            return false;
    }
    return true;
}

// XSETTINGS: a byte order (0 least significant byte first, 1 most), three
// unused bytes, a serial and the number of settings, each a type (0 integer,
// 1 string, 2 colour), an unused byte, the name's length and the name padded
// to four bytes, a serial, then the value: four bytes, a length and the text
// padded to four, or eight bytes. True when there is no "Xft/DPI" or it is
// the integer 96 * 1024; false for settings that cannot be read.
static bool xSettingsDpiIs96(const QByteArray& settings)
{
    if (settings.isEmpty())
        return true;
    const auto* data = reinterpret_cast<const uchar*>(settings.constData());
    const qsizetype size = settings.size();
    const bool msbFirst = data[0] == 1;
    if (data[0] > 1)
        return false;
    qsizetype pos = 0;
    bool ok = true;
    const auto take = [&](qsizetype n) -> const uchar* {
        if (!ok || size - pos < n) {
            ok = false;
            return nullptr;
        }
        pos += n;
        return data + pos - n;
    };
    const auto card = [&](int n) -> quint32 {
        const uchar* at = take(n);
        quint32 v = 0;
        for (int i = 0; at && i < n; ++i)
            v |= quint32(at[i]) << (8 * (msbFirst ? n - 1 - i : i));
        return v;
    };
    const auto padded = [](quint32 n) { return qsizetype((quint64(n) + 3) & ~quint64(3)); };
    take(8); // byte order, unused, serial
    const quint32 count = card(4);
    for (quint32 i = 0; ok && i < count; ++i) {
        const quint32 type = card(1);
        take(1);
        const quint32 nameLength = card(2);
        const uchar* name = take(padded(nameLength));
        card(4);
        const bool isDpi = name && QByteArrayView(name, nameLength) == "Xft/DPI";
        if (type == 0) {
            const qint32 value = qint32(card(4));
            if (isDpi && value != 96 * 1024)
                return false;
        } else if (type == 1) {
            take(padded(card(4)));
            if (isDpi)
                return false;
        } else if (type == 2) {
            take(8);
            if (isDpi)
                return false;
        } else {
            return false;
        }
    }
    return ok;
}

std::optional<double> uniformQtScale(const EnvironmentLookup& env, const QByteArray& xResources,
                                     const QByteArray& xSettings)
{
    // Each of these sets or changes a per-screen factor, or (set to anything,
    // even empty) makes the screens otherwise.
    for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_XCB_NO_XRANDR"})
        if (env(name))
            return std::nullopt;
    if (!onlyPlainXftDpi(xResources) || !xSettingsDpiIs96(xSettings))
        return std::nullopt;
    const std::optional<QByteArray> factor = env("QT_SCALE_FACTOR");
    if (!factor)
        return 1.0;
    bool ok = false;
    const double value = QString::fromLatin1(*factor).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace zc
