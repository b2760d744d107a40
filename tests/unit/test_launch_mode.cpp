// The automatic modes are told from the launch arguments before Qt starts;
// that reading must agree with the request the delegate builds from them.
#include "Fixture.h"

#include "shell/LaunchMode.h"

namespace zc::test {

namespace {

// Runs one table of launch arguments through two readers: the request that AppDelegate builds, and
// isAutomaticLaunch, which is given only the argument list. Both must give the row's answer, so a
// change in how one of them picks or splits arguments fails here until the other follows.
// Automatic means an AutoCaptureFlag of exactly 1 or 2.
class LaunchModeTest : public PlatformTest {
protected:
    AppDelegate delegate;
};

struct ModeCase {
    const char* name;
    QStringList args; // after the program path
    bool automatic;
};

} // namespace

TEST_F(LaunchModeTest, AgreesWithTheBuiltRequest)
{
    // Two rules act separately. A launch needs some argument that begins with the keyword and has
    // ten fields, but the values come from the last argument containing the keyword, even
    // "xstartfromlocal,,b,,0,2", whose field 5 is 2.
    const QList<ModeCase> cases = {
        {"whole screen", {"startfromlocal,,/tmp/r.json,,0,2,0,0,0,0"}, true},
        {"given rectangle", {"startfromlocal,,/tmp/r.json,,0,1,10,20,300,200"}, true},
        {"interactive", {"startfromlocal,,/tmp/r.json,,0,0,0,0,0,0"}, false},
        {"preparation panel", {"startfromlocal,,/tmp/r.json,,0,3,0,0,0,0"}, false},
        {"12 is not 2", {"startfromlocal,,r,,0,12,0,0,0,0"}, false},
        {"spaces and sign before the flag", {"startfromlocal,,r,,0, +2x,0,0,0,0"}, true},
        {"watermark fields after the ten", {"startfromlocal,,r,,0,2,0,0,0,0,mark,/a.png"}, true},
        {"nine fields", {"startfromlocal,,r,,0,2,0,0,0"}, false},
        {"space before the keyword", {" startfromlocal,,r,,0,2,0,0,0,0"}, false},
        {"the last argument supplies the fields",
         {"startfromlocal,,a,,0,2,0,0,0,0", "startfromlocal,,b,,0,0,0,0,0,0"}, false},
        {"the last one, even when it alone would not be a launch",
         {"startfromlocal,,a,,0,0,0,0,0,0", "xstartfromlocal,,b,,0,2"}, true},
        {"a short last argument after an automatic one",
         {"startfromlocal,,a,,0,2,0,0,0,0", "startfromlocal,,b,,0,1"}, true},
        {"an argument without the keyword is skipped", {"startfromlocal,,a,,0,1,0,0,0,0", "-reverse"}, true},
        {"no launch argument", {}, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = QStringList{QStringLiteral("/usr/bin/ZaveloCapture")} + c.args;
        const int flag = requestInt(delegate.buildRequest(args), QStringLiteral("AutoCaptureFlag"));
        // The built request is checked against the row first, so a failure shows which of the two
        // readers departed from the table.
        EXPECT_EQ(flag == 1 || flag == 2, c.automatic) << "flag " << flag;
        EXPECT_EQ(isAutomaticLaunch(args), c.automatic);
    }
}

} // namespace zc::test
