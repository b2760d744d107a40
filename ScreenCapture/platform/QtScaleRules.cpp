/*
 * Works out whether one scale can be told from the environment and X resources alone.
 * uniformQtScale gives up at the first setting that could interfere, so a value means that every
 * check passed. The environment comes in as a function, so the rules can also run on made-up
 * values.
 */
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

std::optional<double> uniformQtScale(const EnvironmentLookup& env, const QByteArray& xResources)
{
    // Each of these sets or changes a per-screen factor.
    for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        if (env(name))
            return std::nullopt;
    if (!onlyPlainXftDpi(xResources))
        return std::nullopt;
    const std::optional<QByteArray> factor = env("QT_SCALE_FACTOR");
    if (!factor)
        return 1.0;
    bool ok = false;
    const double value = QString::fromLatin1(*factor).toDouble(&ok);
    // "inf" and "nan" can convert successfully, hence the separate finite test.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace zc
