// The scale a start without Qt's X platform gives the screens must be the one
// that platform would: anything that could change it rules the shortcut out.
#include "platform/QtScaleRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zc::test {

// A table drives the test: each row holds a set of environment variables and a resource text, and
// names what uniformQtScale must answer for them. A number is the one scale for the screens, and
// nullopt means no such scale is given.
TEST(QtScaleRules, OnlyWhatQtWouldDecideTheSame)
{
    struct Case {
        const char* name;
        // A variable that is absent differs from one set to an empty value: without
        // QT_SCALE_FACTOR the answer is 1.0, with it set empty the answer is nullopt.
        std::map<std::string, QByteArray> env;
        QByteArray resources;
        std::optional<double> scale;
    };
    // An Xft.dpi of 96 counts as 1 and leaves a global factor of 2 at 2.0. The text is matched
    // strictly: 96.0 is the same number but gives nullopt, and so do the Xft font settings even
    // beside a DPI of 96.
    const Case cases[] = {
        {"nothing set", {}, "", 1.0},
        {"a global factor", {{"QT_SCALE_FACTOR", "2"}}, "", 2.0},
        {"a fractional factor", {{"QT_SCALE_FACTOR", "1.5"}}, "", 1.5},
        {"a factor that is no number", {{"QT_SCALE_FACTOR", "big"}}, "", std::nullopt},
        {"a factor set empty", {{"QT_SCALE_FACTOR", ""}}, "", std::nullopt},
        {"no factor of zero", {{"QT_SCALE_FACTOR", "0"}}, "", std::nullopt},
        {"no negative factor", {{"QT_SCALE_FACTOR", "-2"}}, "", std::nullopt},
        {"per-screen factors", {{"QT_SCREEN_SCALE_FACTORS", "1;2"}}, "", std::nullopt},
        {"a font DPI", {{"QT_FONT_DPI", "144"}}, "", std::nullopt},
        {"physical DPI", {{"QT_USE_PHYSICAL_DPI", "1"}}, "", std::nullopt},
        {"scaling switched", {{"QT_ENABLE_HIGHDPI_SCALING", "0"}}, "", std::nullopt},
        {"a rounding policy", {{"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round"}}, "", std::nullopt},
        {"the old automatic factor", {{"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}, "", std::nullopt},
        {"96 DPI is a factor of 1", {}, "Xft.dpi:\t96\n", 1.0},
        {"96 DPI with a global factor", {{"QT_SCALE_FACTOR", "2"}}, "Xcursor.size: 24\nXft.dpi: 96\n", 2.0},
        {"another DPI", {}, "Xft.dpi:\t192\n", std::nullopt},
        {"a DPI Qt reads otherwise", {}, "Xft.dpi: 96.0\n", std::nullopt},
        {"font rendering settings", {}, "Xft.dpi: 96\nXft.antialias: 1\nXft.rgba: rgb\n", std::nullopt},
        {"other resources only", {}, "Xcursor.theme: Adwaita\n*customization: -color\n", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentLookup env = [&c](const char* name) -> std::optional<QByteArray> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
        // Two optionals are equal when both are empty or both hold equal values. Comparing doubles
        // exactly works because 1, 1.5 and 2 have exact binary forms.
        EXPECT_EQ(uniformQtScale(env, c.resources), c.scale);
    }
}

} // namespace zc::test
