// The scale a start without Qt's X platform gives the screens must be the one
// that platform would: anything that could change it rules the shortcut out.
#include "platform/QtScaleRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zc::test {

// Each row pairs an environment and a resource text with the one scale expected from them.
// std::nullopt is the refusal: no scale is given, which is a different answer from 1.0.
TEST(QtScaleRules, OnlyWhatQtWouldDecideTheSame)
{
    struct Case {
        const char* name;
        std::map<std::string, QByteArray> env;
        QByteArray resources;
        std::optional<double> scale;
    };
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
        {"the root as one screen", {{"QT_XCB_NO_XRANDR", "1"}}, "", std::nullopt},
        {"the root as one screen, set empty", {{"QT_XCB_NO_XRANDR", ""}}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup keeps unset apart from set empty: a missing name gives std::nullopt, an empty
        // value an optional holding an empty QByteArray. The rows that set a variable to "" rest
        // on this. It holds c by reference, so it is good for this round of the loop only.
        const EnvironmentLookup env = [&c](const char* name) -> std::optional<QByteArray> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
        // Exact comparison of doubles is fine here, since 1.0, 1.5 and 2.0 have exact binary
        // forms.
        EXPECT_EQ(uniformQtScale(env, c.resources), c.scale);
    }
}

// One XSETTINGS setting: an integer, a text or a colour.
struct Setting {
    // The numbers go out as the setting's type byte, so they must stay those of the XSETTINGS
    // format. Unknown is none of its types and is written with an integer's layout.
    enum Type : quint8 { Int = 0, Text = 1, Colour = 2, Unknown = 7 };
    Setting(Type t, QByteArray n, qint32 v = 0, QByteArray s = {}) : type(t), name(n), value(v), text(s) {}
    Type type;
    QByteArray name;
    qint32 value;
    QByteArray text;
};

// The settings as a daemon writes them, in either byte order.
static QByteArray xSettings(const std::vector<Setting>& settings, bool msbFirst = false)
{
    QByteArray out;
    // Appends the low n bytes of v in the chosen order, n being at most 4. 96 * 1024 is
    // 0x00018000: least significant byte first it gives 00 80 01 00, otherwise 00 01 80 00.
    const auto card = [&](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char(msbFirst ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
    };
    // Pads by the length of the whole output, which works because each padded text starts at a
    // multiple of 4. "Xft/DPI", 7 bytes, gets one zero; the length written before it still says 7.
    const auto padded = [&](const QByteArray& b) {
        out.append(b);
        while (out.size() % 4)
            out.append('\0');
    };
    // The byte order mark is a single byte, so it reads the same in either order; with three
    // unused bytes it fills the first four.
    card(msbFirst ? 1 : 0, 1);
    card(0, 3);
    card(7, 4); // serial
    card(quint32(settings.size()), 4);
    for (const Setting& s : settings) {
        card(s.type, 1);
        card(0, 1);
        card(quint32(s.name.size()), 2);
        padded(s.name);
        // The setting's own last-change serial, left at zero.
        card(0, 4);
        if (s.type == Setting::Text) {
            card(quint32(s.text.size()), 4);
            padded(s.text);
        } else if (s.type == Setting::Colour) {
            // A colour's value takes 8 bytes where an integer's takes 4, so a reader must step
            // over the right length to find the setting after it.
            card(0xffff, 4);
            card(0xffff, 4);
        } else {
            // The cast keeps the bits of a negative value: -1 is written as four 0xff bytes.
            card(quint32(s.value), 4);
        }
    }
    return out;
}

// A settings daemon's Xft/DPI is Qt's over the X resources' one; its other
// Xft settings Qt does not apply.
TEST(QtScaleRules, SettingsDaemonDpi)
{
    const Setting fonts[] = {{Setting::Int, "Xft/Antialias", 1}, {Setting::Text, "Xft/RGBA", 0, "rgb"},
                             {Setting::Text, "Xft/HintStyle", 0, "hintslight"}};
    // Xft/DPI counts in 1024ths of a dot per inch, so 96 DPI is 98304. One unit more, 98305, is
    // already expected to be refused.
    const Setting dpi96{Setting::Int, "Xft/DPI", 96 * 1024};
    const Setting dpi192{Setting::Int, "Xft/DPI", 192 * 1024};
    struct Case {
        const char* name;
        QByteArray settings;
        std::optional<double> scale;
    };
    // The DPI stands between two font settings. Cutting the last 2 bytes therefore damages only
    // the final text, "rgb" and its padding, and leaves the DPI entry complete; the refusal is
    // expected all the same.
    const QByteArray whole = xSettings({fonts[0], dpi96, fonts[1]});
    const Case cases[] = {
        {"no daemon", QByteArray(), 1.0},
        {"no DPI", xSettings({fonts[0], fonts[1], fonts[2]}), 1.0},
        {"96 DPI among font settings", whole, 1.0},
        {"96 DPI, most significant byte first", xSettings({fonts[1], dpi96}, true), 1.0},
        {"192 DPI", xSettings({fonts[0], dpi192}), std::nullopt},
        {"192 DPI, most significant byte first", xSettings({dpi192}, true), std::nullopt},
        {"192 DPI after a colour", xSettings({{Setting::Colour, "Net/Fg"}, dpi192}), std::nullopt},
        {"a DPI just above 96", xSettings({{Setting::Int, "Xft/DPI", 96 * 1024 + 1}}), std::nullopt},
        {"the daemon's default DPI", xSettings({{Setting::Int, "Xft/DPI", -1}}), std::nullopt},
        {"a DPI as text", xSettings({{Setting::Text, "Xft/DPI", 0, "98304"}}), std::nullopt},
        {"another setting named alike", xSettings({{Setting::Int, "Xft/DPIX", 192 * 1024}}), 1.0},
        {"a setting of no known type", xSettings({{Setting::Unknown, "Xft/DPI", 96 * 1024}}), std::nullopt},
        {"cut short", whole.left(whole.size() - 2), std::nullopt},
        {"an unknown byte order", QByteArray(1, '\x02') + whole.mid(1), std::nullopt},
    };
    // Every variable reads as unset, so the settings and the resources alone decide the outcome.
    const EnvironmentLookup none = [](const char*) { return std::optional<QByteArray>(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uniformQtScale(none, QByteArray(), c.settings), c.scale);
    }
    // The resources' own rule still holds beside the daemon's.
    EXPECT_EQ(uniformQtScale(none, "Xft.dpi: 192\n", whole), std::nullopt);
}

} // namespace zc::test
