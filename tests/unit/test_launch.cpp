// The launch argument and parameter file become the request; the mode flag,
// the alert texts and the hand-over follow.
#include "Fixture.h"

#include "canvas/BuildSwitches.h"
#include "editor/CaptureWindow.h"
#include "editor/PrepareWindow.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <climits>
#include <cstdint>
#include <limits>
#include <QTextEdit>

#include <sys/stat.h>

namespace zc::test {

namespace {

// Drives the launch path from raw command-line arguments to a running capture. buildRequest turns
// the comma-separated argument and the JSON file it names into a Request, runInMain hands a
// Request on to the capture window or the preparation panel, and applicationDidFinishLaunching is
// called where the whole start has to run. The fake platform records log lines, alerts and
// captures, and the end of the process arrives as a ProcessExit exception carrying the status.
// Globals, log and shared windows outlive a table row, so loops that depend on them reset them.
class LaunchTest : public PlatformTest {
protected:
    // The base fixture goes first. The panel is then installed as the shared instance and hidden,
    // because tests read isVisible() to learn whether a launch opened it.
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The preparation panel a launch shows is this test's own.
        m_panel = PrepareWindow::create();
        PrepareWindow::setSharedInstance(m_panel.get());
        m_panel->hide();
    }
    void TearDown() override
    {
        // The shared pointer is cleared before its panel is destroyed, so nothing that runs later,
        // the base TearDown included, can reach a dangling instance.
        PrepareWindow::setSharedInstance(nullptr);
        m_panel.reset();
        PlatformTest::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so the delegate's state does not pass
    // between tests, though it does between the rows of one table.
    AppDelegate delegate;
    TempDir dir;

private:
    // Owns the panel. setSharedInstance() gets only the raw pointer, so this must live as long as
    // the panel is installed.
    std::unique_ptr<PrepareWindow> m_panel;
};

// One row of the argument table. Members of the request named in neither expected nor absent go
// unchecked.
struct LaunchCase {
    const char* name;
    QStringList args;       // after the program path; "{P}" is the parameter file
    QByteArray paramFile;   // empty: no file
    bool recognised;
    QJsonObject expected;   // members that must hold these values
    QStringList absent;     // members that must not be there
};

// The text must be a valid JSON object: anything else yields an empty object, and the row would
// then compare no values at all.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

TEST_F(LaunchTest, RequestFromArgumentTable)
{
    // Fields count from 0 at the keyword: 1 is the parameter file, 2 the save path, 4
    // HideCurrentWindow, 5 AutoCaptureFlag, 6 to 9 the rectangle, 10 and 11 the watermark text and
    // picture. With nine fields there is no launch: the values stay zero or empty and the file's
    // Ex is not taken over. Numbers are read as a leading integer, so "+7x" gives 7, "1e5" gives 1
    // and "--1" gives 0.
    const QList<LaunchCase> cases = {
        {"ten fields, empty field 3", {"startfromlocal,{P},/tmp/r.json,,0,1,10,20,300,200"}, R"({"Ex":1,"x":5})", true,
         obj(R"({"AutoCaptureFlag":1,"x":10,"y":20,"Width":300,"Height":200,"DataSavePath":"/tmp/r.json","Ex":1,"HideCurrentWindow":0})"),
         {"SetWatermarkTextValue", "SetWatermarkPicturePath"}},
        {"nine fields", {"startfromlocal,{P},/tmp/r.json,,0,1,10,20,300"}, R"({"Ex":1})", false,
         obj(R"({"DataSavePath":"","AutoCaptureFlag":0,"x":0,"y":0,"Width":0,"Height":0,"HideCurrentWindow":0})"),
         {"Ex"}},
        {"field 10 and 11 conversions",
         {"startfromlocal,{P},r,,0,0,0,0,0,0,Hello;;world&nbsp;now<br/>next,/a&nbsp;b.png,ignored"}, "", true,
         obj(R"({"SetWatermarkTextValue":"Hello,world now\nnext","SetWatermarkPicturePath":"/a b.png"})"), {}},
        {"space before the keyword", {" startfromlocal,{P},r,,0,1,10,20,300,200"}, R"({"Ex":1})", false,
         obj(R"({"DataSavePath":"","AutoCaptureFlag":0})"), {"Ex"}},
        {"several arguments, the last supplies the fields",
         {"startfromlocal,{P},first,,0,1,1,1,1,1", "startfromlocal,{P},second,,0,2,2,2,2,2"}, "", true,
         obj(R"({"DataSavePath":"second","AutoCaptureFlag":2,"x":2})"), {}},
        {"non-numeric fields 4 to 9", {"startfromlocal,{P},r,,yes,abc,+7x, -3,1e5,--1"}, "", true,
         obj(R"({"HideCurrentWindow":0,"AutoCaptureFlag":0,"x":7,"y":-3,"Width":1,"Height":0})"), {}},
        {"huge field clamps", {"startfromlocal,{P},r,,0,0,99999999999,-99999999999,0,0"}, "", true,
         obj(R"({"x":2147483647,"y":-2147483648})"), {}},
        {"launch fields override the file", {"startfromlocal,{P},r,,0,0,1,2,3,4"}, R"({"x":100,"DataSavePath":"f"})",
         true, obj(R"({"x":1,"DataSavePath":"r"})"), {}},
        {"no launch argument", {}, "", false, obj(R"({"DataSavePath":"","Width":0})"), {}},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.paramFile.isEmpty() ? QStringLiteral("/nonexistent/p.json")
                                                   : dir.write(QStringLiteral("p.json"), c.paramFile);
        QStringList args{QStringLiteral("/usr/bin/ZaveloCapture")};
        // A copy, because replace() edits the string in place and the row is const.
        for (QString a : c.args)
            args << a.replace(QStringLiteral("{P}"), file);
        const Request r = delegate.buildRequest(args);
        EXPECT_FALSE(g_bServerMode); // cleared on every path
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(r.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString& k : c.absent)
            EXPECT_FALSE(r.contains(k)) << k.toStdString();
        // An unrecognised argument still returns a request with default values, so the log line is
        // what tells the two outcomes apart.
        const bool recognised = fake.logLines.contains(QStringLiteral("local capture enter."));
        EXPECT_EQ(recognised, c.recognised);
        // The rows share one log. Without this, the line logged by the first row would make the
        // nine-field row look recognised.
        fake.logLines.clear();
    }
}

TEST_F(LaunchTest, LogLinesOfTheArguments)
{
    // The whole log is compared, so order and number of lines matter: two arguments with the
    // program path counted, then ten fields, with the empty one counted too.
    delegate.buildRequest({QStringLiteral("/bin/zc"), QStringLiteral("startfromlocal,p,r,,0,0,0,0,0,0")});
    EXPECT_EQ(fake.logLines, (QStringList{"arguments.count:2", "PARAMS:/bin/zc", "PARAMS:startfromlocal,p,r,,0,0,0,0,0,0",
                                          "splitArray.count:10", "local capture enter."}));
}

TEST_F(LaunchTest, BadParameterFilesFallBackToTheLaunchFields)
{
    // The contents fail at different stages: no bytes, bytes that are not UTF-8, JSON cut short,
    // and well-formed JSON whose top level is not an object.
    const QList<QPair<const char*, QByteArray>> files = {
        {"empty", ""}, {"not UTF-8", "{\"Ex\":\"\xff\xfe\"}"}, {"invalid JSON", "{\"Ex\":1"},
        {"array", "[1,2]"}, {"number", "42"}, {"null", "null"},
    };
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        const QString file = dir.write(QStringLiteral("bad.json"), data);
        const Request r = delegate.buildRequest({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,r,,0,1,2,3,4,5").arg(file)});
        // Seven is what the launch fields alone give: DataSavePath, HideCurrentWindow,
        // AutoCaptureFlag, x, y, Width and Height. An eighth member would have come from the file.
        EXPECT_EQ(r.size(), 7);
        EXPECT_EQ(r.value(QStringLiteral("AutoCaptureFlag")).toInt(), 1);
    }
    // Empty path and an unreadable file (a folder).
    for (const QString& file : {QString(), dir.path(QString())}) {
        // An empty path leaves field 1 empty but still counted, so the argument keeps its ten
        // fields and is still a launch.
        const Request r = delegate.buildRequest({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,r,,0,1,2,3,4,5").arg(file)});
        EXPECT_EQ(r.size(), 7);
    }
}

TEST_F(LaunchTest, ParameterFileIsARegularFileOfBoundedSize)
{
    // A JSON object of exactly `size` bytes.
    const auto padded = [](qint64 size) {
        QByteArray json = R"({"Ex":1,"pad":")";
        // The opening text takes 15 bytes and the closing quote and brace 2, so at the limit of
        // 16777216 bytes the filler is 16777199 bytes long. A size below 17 would make the filler
        // length negative.
        json += QByteArray(size - json.size() - 2, 'a');
        json += "\"}";
        return json;
    };
    const qint64 limit = AppDelegate::kMaxParameterFileSize;
    const QString fifo = dir.path(QStringLiteral("fifo"));
    // Asserted, because without the FIFO its row would test a missing path instead.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case { const char* name; QString path; bool read; const char* log; };
    const QList<Case> cases = {
        {"at the limit", dir.write(QStringLiteral("limit.json"), padded(limit)), true, nullptr},
        {"one byte over", dir.write(QStringLiteral("over.json"), padded(limit + 1)), false,
         "parameter file not read: larger than 16777216 bytes"},
        // Without a writer a blocking open would wait for ever.
        {"FIFO", fifo, false, "parameter file not read: not a regular file"},
        {"/dev/zero", QStringLiteral("/dev/zero"), false, "parameter file not read: not a regular file"},
        {"/dev/urandom", QStringLiteral("/dev/urandom"), false, "parameter file not read: not a regular file"},
        {"folder", dir.path(QString()), false, "parameter file not read: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.logLines.clear();
        const Request r =
            delegate.buildRequest({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,r,,0,1,2,3,4,5").arg(c.path)});
        EXPECT_EQ(r.contains(QStringLiteral("Ex")), c.read);
        // Nine is the seven launch members plus Ex and pad from the file.
        EXPECT_EQ(r.size(), c.read ? 9 : 7);
        EXPECT_EQ(r.value(QStringLiteral("AutoCaptureFlag")).toInt(), 1) << "the launch fields still apply";
        if (c.log) {
            EXPECT_TRUE(fake.logLines.contains(QString::fromLatin1(c.log))) << fake.logLines.join(u'\n').toStdString();
        }
    }
}

TEST_F(LaunchTest, AlertTextsFromTheRequest)
{
    // Covers a text that is empty, one with a value and one that is null. PriviledgeCancel is left
    // out, so its start text has to remain.
    const QString file = dir.write(QStringLiteral("p.json"), R"({"PriviledgeTitle":"","PriviledgeOK":"Go","PriviledgeInfo":null})");
    delegate.buildRequest({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,r,,0,0,0,0,0,0").arg(file)});
    EXPECT_EQ(g_strPriviledgeTitle, QString());
    EXPECT_EQ(g_strPriviledgeOK, QStringLiteral("Go"));
    int count = 0;
    const AlertText* start = alertTexts(&count);
    // Asserted because start[1] is read next. The order of the table matters as well: Cancel is
    // expected second.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(start[1].value, &g_strPriviledgeCancel);
    EXPECT_EQ(g_strPriviledgeCancel, QString::fromUtf8(start[1].text)) << "not in the request: the start text";
    EXPECT_EQ(g_strPriviledgeInfo, QString()); // present, holding no text
    // Qt compares a null and an empty QString as equal, so the line above cannot tell them apart
    // and isNull() has to be asked separately.
    EXPECT_EQ(g_strPriviledgeInfo.isNull(), true);

    // Without a recognised argument the file is not read and the texts stay.
    g_strPriviledgeTitle = QStringLiteral("kept");
    // Three fields are too few for a launch. If the file were read here, its empty title would
    // replace "kept".
    delegate.buildRequest({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,r").arg(file)});
    EXPECT_EQ(g_strPriviledgeTitle, QStringLiteral("kept"));
}

TEST_F(LaunchTest, HandOverByCmdTypeAndCaptureMode)
{
    struct Case { const char* name; QJsonValue cmdType; int flag; bool handedOver; bool prepare; };
    // CmdType is read as an int, so -1, "-1" and -1.5 all drop the request. The panel opens when
    // flag % 10 is 3, as for 13. C++ gives the remainder the sign of the dividend, so -7 % 10 is
    // -7 and captures; a modulo that rounds down would give 3.
    const Case cases[] = {
        {"CmdType -1 number", -1, 0, false, false},
        {"CmdType -1 text", QStringLiteral("-1"), 0, false, false},
        {"CmdType -1.5 truncates to -1", -1.5, 0, false, false},
        {"plain", QJsonValue(), 0, true, false},
        {"flag 3 prepares", QJsonValue(), 3, true, true},
        {"flag 13 prepares", QJsonValue(), 13, true, true},
        {"flag -3 captures", QJsonValue(), -3, true, false},
        {"flag -7 captures", QJsonValue(), -7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from values that a hand-over would change: a zero show time and a marker
        // in the save path. The panel is hidden because an earlier row may have opened it.
        PrepareWindow::shareInstance()->hide();
        g_llShowTime = 0;
        CaptureWindow::shareInstance()->m_savePath = QStringLiteral("untouched");
        Request r{{"AutoCaptureFlag", c.flag}, {"DataSavePath", "new"}};
        // A default QJsonValue is null, not undefined, so the rows that use it do send a CmdType,
        // whose null reads as 0.
        if (!c.cmdType.isUndefined())
            r[QStringLiteral("CmdType")] = c.cmdType;
        g_bServerMode = false;
        delegate.runInMain(r);
        EXPECT_EQ(g_llShowTime != 0, c.handedOver);
        EXPECT_EQ(CaptureWindow::shareInstance()->m_savePath, c.handedOver ? "new" : "untouched");
        EXPECT_EQ(PrepareWindow::shareInstance()->isVisible(), c.prepare);
    }
    PrepareWindow::shareInstance()->hide();
}

TEST_F(LaunchTest, WithoutPermissionEndsWithMinusThreeAndNoRequest)
{
    // The first window has a name and the second has none. The log line checked at the end
    // identifies the second, by its pid 4242 and its application.
    fake.windows = {WindowInfo{1, 0, QRectF(0, 0, 10, 10), true, "named", true, 0, 10, "a"},
                    WindowInfo{2, 0, QRectF(0, 0, 10, 10), false, {}, true, 0, 4242, "secretapp"}};
    fake.alertAnswer = Alerts::SecondButtonReturn;
    const QString result = dir.path(QStringLiteral("r.json"));
    try {
        delegate.applicationDidFinishLaunching({QStringLiteral("zc"), QStringLiteral("startfromlocal,,%1,,0,0,0,0,0,0").arg(result)});
        FAIL() << "the process should have ended";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, -3);
        // A POSIX parent sees only the low 8 bits of the exit status, so -3 arrives as 256 - 3 =
        // 253.
        EXPECT_EQ(quint8(e.status), 253);
    }
    EXPECT_EQ(fake.alertsShown.size(), 1);
    EXPECT_EQ(fake.captures.size(), 1); // the throw-away screenshot
    // A show time still at zero shows that the request was not handed over before the exit.
    EXPECT_EQ(g_llShowTime, 0);
    EXPECT_FALSE(QFile::exists(result));
    EXPECT_TRUE(fake.logLines.contains(QStringLiteral("windowInfo get Fail pid:4242 appName:secretapp")));
}

TEST_F(LaunchTest, FocusLossCancels)
{
    const QString result = dir.path(QStringLiteral("r.json"));
    delegate.applicationDidFinishLaunching({QStringLiteral("zc"), QStringLiteral("startfromlocal,,%1,,0,0,0,0,0,0").arg(result)});
    // The focus observer is there exactly when the build switch says so.
    ASSERT_EQ(bool(fake.resignActive), switches::cancelOnResignActive);
    ASSERT_TRUE(fake.globalMouseDown);
    fake.globalMouseDown(); // nothing shows the popover: nothing to close
    EXPECT_FALSE(delegate.popover()->isShown());
    // Without the observer there is no handler to call, so the cancel below is tested only in
    // builds that have the switch on.
    if constexpr (!switches::cancelOnResignActive)
        return;
    try {
        fake.resignActive();
        FAIL() << "the cancel should have ended the process";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, 2);
    }
    // The exit was only an exception, so the test is still running and can read what the cancel
    // wrote before it.
    QFile f(result);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(r.value("Type").toInt(), 2);
    // The times must follow the order of the run: start, show, finish. Equal values pass, because
    // two steps can fall within one tick of the clock.
    EXPECT_LE(r.value("StartTime").toInteger(), r.value("ShowTime").toInteger());
    EXPECT_LE(r.value("ShowTime").toInteger(), r.value("FinishTime").toInteger());
}

TEST(DecodeString, EscapesAndFailures)
{
    // Failure is std::nullopt, which keeps it apart from the empty text that an empty input
    // decodes to. A plus sign stays a plus, unlike in form encoding. The decoded bytes must be
    // complete UTF-8: %C3 fails as a lead byte without its continuation byte.
    struct Case { QString in; std::optional<QString> out; };
    const Case cases[] = {
        {"a%20b", "a b"},
        {"1+2%2B3", "1+2+3"},
        {"%7B%22k%22%3A1%7D", "{\"k\":1}"},
        {"%E4%B8%AD%e6%96%87", "中文"},
        {"中%41", "中A"},
        {"", ""},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},
        {"%C3", std::nullopt},
        {"%ED%A0%80", std::nullopt}, // an encoded surrogate is not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(AppDelegate::decodeString(c.in), c.out);
    }
}

TEST_F(LaunchTest, NewlineCommandOfTheTextField)
{
    QTextEdit edit;
    // The result says whether the command was handled: insertNewline: puts the newline into the
    // editor and returns true, while moveLeft: returns false and is only logged.
    EXPECT_TRUE(delegate.control(nullptr, &edit, QStringLiteral("insertNewline:")));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("\n"));
    EXPECT_FALSE(delegate.control(nullptr, &edit, QStringLiteral("moveLeft:")));
    EXPECT_EQ(fake.logLines, (QStringList{"Selector method is (insertNewline:)", "insertNewLine trigger",
                                          "Selector method is (moveLeft:)"}));
}

TEST(TimeMillis, IsWallClockMilliseconds)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 t = GetCurrentTimeMillis();
    // The call is bracketed by two reads of Qt's clock, with a millisecond of slack on each side
    // for differences in rounding.
    EXPECT_GE(t, before - 1);
    EXPECT_LE(t, QDateTime::currentMSecsSinceEpoch() + 1);
}

} // namespace zc::test

namespace zc::test {

// Values of the wrong kind fall back to what an absent or zero value gives.
TEST_F(LaunchTest, KeysOfTheWrongKind)
{
    // Begins with -1 but is far too long for an int, so it clamps to INT_MIN and must not be
    // mistaken for a CmdType of -1.
    const QString longText = QStringLiteral("-1") + QString(100000, u'9');
    const QJsonValue values[] = {QJsonValue::Null, QJsonArray{1, 2}, QJsonObject{{"a", 1}}, true, false,
                                 1e300, -1e300, longText, QStringLiteral("\u00ff\u4e2d")};
    for (const QJsonValue& v : values) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).left(60).toStdString());
        g_llShowTime = 0;
        PrepareWindow::shareInstance()->hide();
        Request r;
        for (const char* key : {"CmdType", "AutoCaptureFlag", "PriviledgeOK", "PriviledgeCancel", "PriviledgeTitle",
                                "PriviledgeInfo", "DataSavePath", "HideCurrentWindow", "x", "y", "Width", "Height"})
            r[QString::fromLatin1(key)] = v;
        g_bServerMode = false;
        // Every key holds the same value, so this int is both CmdType and AutoCaptureFlag. Among
        // these values only true gives 1 and ends the process; 1e300 and -1e300 give INT_MAX and
        // INT_MIN, and null, false, the array, the object and the short text give 0.
        const int flag = intOfValue(v);
        // The automatic modes (1 and 2) finish at once and end the process.
        try {
            delegate.runInMain(r);
            EXPECT_TRUE(flag != 1 && flag != 2);
        } catch (const ProcessExit& e) {
            EXPECT_TRUE(flag == 1 || flag == 2);
            EXPECT_EQ(e.status, 1);
        }
        // Checked after an exit too: an automatic capture must have set the show time before it
        // ended.
        EXPECT_EQ(g_llShowTime != 0, flag != -1); // only an int of -1 ignores the request
        EXPECT_EQ(PrepareWindow::shareInstance()->isVisible(), flag % 10 == 3);
        // The title and the save path follow one rule: the text of the value, or an empty string
        // where it has none.
        const std::optional<QString> text = textOfValue(v);
        EXPECT_EQ(g_strPriviledgeTitle, text.value_or(QString()));
        EXPECT_EQ(CaptureWindow::shareInstance()->m_savePath, text.value_or(QString()));
    }
    PrepareWindow::shareInstance()->hide();
}

TEST_F(LaunchTest, NumbersPastTheIntRangeKeepTheirLow32Bits)
{
    // 0xFF0000FF as a number is red (the top byte plays no part); CmdType
    // 4294967295 is -1 and the request is ignored.
    window->setCaptureParam(Request{{"TrackColor", 4278190335.0}});
    // Red comes from the lowest byte, 0xFF here. Read as 0xRRGGBB, the same number would be blue.
    EXPECT_EQ(window->myView->captureParam.TrackColor, QColor(255, 0, 0));
    g_llShowTime = 0;
    delegate.runInMain(Request{{"CmdType", 4294967295.0}, {"DataSavePath", "x"}});
    EXPECT_EQ(g_llShowTime, 0);
    // An accepted request would have stored "x", so a null path shows that the other members were
    // ignored as well.
    EXPECT_TRUE(window->m_savePath.isNull());
}

TEST(IntRule, TextsAndNumbers)
{
    struct Case { QJsonValue v; int expected; };
    // 1e12 is 232 * 4294967296 + 3567587328, and that remainder read as a signed 32-bit number is
    // -727379968. 1e300 and infinity give INT_MAX instead of low bits. A text may have leading
    // white space and one sign directly before its digits, so "- 5" gives 0.
    const Case cases[] = {
        {"42", 42}, {"  -17abc", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"- 5", 0}, {"\t\n9", 9},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"1.9", 1}, {"1e5", 1},
        {1.9, 1}, {-1.9, -1}, {true, 1}, {false, 0},
        // Numbers keep the low 32 bits of their integer part; texts clamp.
        {1e12, -727379968}, {-1e12, 727379968}, {4294967295.0, -1}, {4294967296.0, 0}, {2147483648.0, INT_MIN},
        {-2147483649.0, INT_MAX}, {4278190335.9, int(0xFF0000FFu)}, {-4294967297.0, -1},
        {9.2e18, int(std::int32_t(std::uint32_t(std::uint64_t(9200000000000000000ULL))))},
        {1e300, INT_MAX}, {-1e300, INT_MIN}, {std::numeric_limits<double>::infinity(), INT_MAX},
        {QJsonValue::Null, 0}, {QJsonArray{5}, 0}, {QJsonObject{}, 0}, {QJsonValue::Undefined, 0},
    };
    for (const Case& c : cases) {
        // JSON has no form for infinity or undefined, so both appear as null in the trace; the
        // comparison below uses the original value.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.v}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(intOfValue(c.v), c.expected);
    }
}

} // namespace zc::test
