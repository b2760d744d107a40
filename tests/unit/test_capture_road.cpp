// The grab, the window proposal, finish, cancel, save and undo, on the fake
// platform: a 1440 x 900 screen (and a second one where a test says so).
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "editor/NSCostomSavePanel.h"
#include "platform/DateFormat.h"
#include "shell/CommandServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace zc::test {

namespace {

// Drives the capture window through whole captures: doCapture() grabs the screen and proposes a
// region, keepRegion() replaces it, and onOK(), onSave() or onCancel() leads to the end. In
// one-shot mode the end arrives as a ProcessExit exception, which exitStatusOf() turns into a
// number: 1 finished, 2 cancelled, 3 saved. In server mode the call returns and the outcome is
// read from globals. These globals outlive a test, so the fixture and the tests set them before
// relying on them. The fake platform records clipboard writes, alerts, log lines and grabs for the
// checks.
class CaptureRoadTest : public EditorTest {
protected:
    // The base part runs first because the lines after it need its fake platform and window.
    // One-shot mode is the starting point; a test that wants the server mode switches it on
    // itself.
    void SetUp() override
    {
        EditorTest::SetUp();
        fake.screenImage = patternImage(1440, 900, 1.0);
        g_bServerMode = false;
        g_bScreenRecordPermitted = false;
        window->m_windowrctList.clear();
    }
    void TearDown() override
    {
        window->hide();
        // A test may end with its save panel still open. The cast gives null when there is none,
        // and the window's pointer is cleared so that it does not outlast the panel, whose
        // deletion waits for the event loop.
        if (auto* panel = qobject_cast<QWidget*>(window->m_savePanel))
            panel->deleteLater();
        window->m_savePanel = nullptr;
        EditorTest::TearDown();
    }

    // Bounds are given from the top left, as the window list has them, unlike the pointer and the
    // regions. Layer 0 is the default because it is the one that gets proposed.
    static WindowInfo windowAt(const QRectF& topLeft, int layer = 0)
    {
        WindowInfo w;
        w.layer = layer;
        w.bounds = topLeft;
        w.hasName = true;
        w.name = QStringLiteral("w");
        return w;
    }

    // Runs something that ends the process in the one-shot mode.
    // A capture of the region (100, 100, 40, 30) with its save panel open.
    NSCostomSavePanel* openSavePanel()
    {
        window->doCapture();
        // Has to follow doCapture(), which puts its own proposal in place; this call replaces it
        // with the region to be saved.
        window->myView->keepRegion(QRectF(100, 100, 40, 30));
        window->onSave();
        // Null when no panel opened, so callers assert on the result before they use it.
        return qobject_cast<NSCostomSavePanel*>(window->m_savePanel);
    }

    // Runs the callable once and returns the status it ended with, or -1000 if it came back
    // normally, a value that none of the expected results uses. Statements in the callable after
    // the one that ends the process are not run. Other exceptions pass through and fail the test.
    template <typename F> int exitStatusOf(F&& f)
    {
        try {
            f();
        } catch (const ProcessExit& e) {
            return e.status;
        }
        return -1000;
    }

    TempDir dir;
};

// Encoded at the best quality: a luminance and a chrominance table, every
// quantiser 1 (a quality of 90 gives quantisers of 2 to 10).
::testing::AssertionResult atBestQuality(const QByteArray& jpeg)
{
    const std::vector<std::vector<int>> tables = jpegQuantTables(jpeg);
    // Checked first because a file with no tables would otherwise pass the loop below without a
    // single comparison.
    if (tables.size() < 2)
        return ::testing::AssertionFailure() << tables.size() << " quantisation tables";
    for (const std::vector<int>& t : tables)
        for (int q : t)
            if (q != 1)
                return ::testing::AssertionFailure() << "a quantiser of " << q;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(CaptureRoadTest, ProposalOfTheWindowUnderThePointer)
{
    struct Case { const char* name; QList<WindowInfo> windows; QPointF pointer; QRectF expected; };
    // Pointer positions are global bottom-left; windows global top-left.
    const QList<Case> cases = {
        {"desktop: the whole screen, no margin", {}, {700, 450}, {0, 0, 1440, 900}},
        {"window inside", {windowAt({100, 100, 300, 200})}, {200, 700}, {100, 600, 300, 200}},
        {"over the left edge by 50", {windowAt({-50, 100, 300, 200})}, {100, 700}, {1, 600, 250, 200}},
        {"reaching the right edge", {windowAt({1240, 100, 200, 200})}, {1300, 700}, {1240, 600, 199, 200}},
        {"reaching the top edge", {windowAt({100, 0, 200, 200})}, {150, 800}, {100, 700, 200, 199}},
        {"pointer on the right edge is outside", {windowAt({100, 100, 300, 200})}, {400, 700}, {0, 0, 1440, 900}},
        {"pointer on the top edge is outside", {windowAt({100, 100, 300, 200})}, {200, 800}, {0, 0, 1440, 900}},
        {"pointer on the left and bottom edges is inside", {windowAt({100, 100, 300, 200})}, {100, 600}, {100, 600, 300, 200}},
        {"front window wins", {windowAt({150, 150, 100, 100}), windowAt({100, 100, 300, 200})}, {200, 700}, {150, 650, 100, 100}},
        {"other layers are skipped", {windowAt({150, 150, 100, 100}, 25), windowAt({100, 100, 300, 200})}, {200, 700}, {100, 600, 300, 200}},
        // Only layer 0 is an ordinary window: a dock's 20, a panel's 24, a
        // layer just above or below 0 are not proposed.
        {"layer 20 is skipped", {windowAt({150, 150, 100, 100}, 20), windowAt({100, 100, 300, 200})}, {200, 700}, {100, 600, 300, 200}},
        {"layer 24 is skipped", {windowAt({150, 150, 100, 100}, 24)}, {200, 700}, {0, 0, 1440, 900}},
        {"layer 1 is skipped", {windowAt({150, 150, 100, 100}, 1)}, {200, 700}, {0, 0, 1440, 900}},
        {"layer -1 is skipped", {windowAt({150, 150, 100, 100}, -1)}, {200, 700}, {0, 0, 1440, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.windows = c.windows;
        fake.mouse = c.pointer;
        window->doCapture();
        EXPECT_EQ(window->captureWindowRect(), c.expected);
        EXPECT_EQ(view->getDrawRect(), c.expected);
        EXPECT_EQ(view->captureState, 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_NE(window->m_timer, nullptr);
        // Hidden again so that the visibility check of the next row sees the work of its own
        // capture.
        window->hide();
    }
}

TEST_F(CaptureRoadTest, FrozenImagesOfTheGrab)
{
    // 720 x 450 points at scale 2 make 1440 x 900 pixels. The grab is requested in points, and the
    // images must keep the pixels while still measuring 720 x 450 points.
    fake.screenList = {ScreenInfo{QRectF(0, 0, 720, 450), 2.0}};
    fake.screenImage = patternImage(1440, 900, 2.0);
    fake.mouse = {100, 100};
    window->doCapture();
    // One grab serves the four images; the others are derived from it.
    ASSERT_EQ(fake.captures.size(), 1);
    EXPECT_EQ(fake.captures.last(), QRectF(0, 0, 720, 450));
    for (const QImage* img : {&view->originImage, &view->currentImage, &view->darkImage, &view->colorImage}) {
        EXPECT_EQ(img->size(), QSize(1440, 900)); // full pixel resolution
        EXPECT_EQ(imagePointSize(*img), QSizeF(720, 450));
    }
    // Until drawn into, the working image shares the screenshot's pixels.
    EXPECT_EQ(view->originImage.constBits(), view->currentImage.constBits());
    for (const QPoint p : {QPoint(0, 0), QPoint(777, 333), QPoint(1439, 899)})
        EXPECT_TRUE(near(view->darkImage.pixelColor(p), scaled(fake.screenImage.pixelColor(p), 0.67)));
}

TEST_F(CaptureRoadTest, AutomaticModesFinishAtOnceWithoutShowing)
{
    struct Case { int flag; QRectF region; QSize jpeg; };
    // Flag 1 takes the rectangle of the request, turned to a bottom-left origin: 900 - 20 - 50 =
    // 830. Flag 2 takes the whole screen and ignores the same rectangle, which is why the request
    // below carries it in both rounds.
    const Case cases[] = {{1, {10, 830, 100, 50}, {100, 50}}, {2, {0, 0, 1440, 900}, {1440, 900}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        fake.clipboardWrites.clear();
        Request r{{"AutoCaptureFlag", c.flag}, {"x", 10}, {"y", 20}, {"Width", 100}, {"Height", 50},
                  {"DataSavePath", dir.path(QStringLiteral("r.json"))}};
        window->setCaptureParam(r);
        EXPECT_EQ(exitStatusOf([&] { window->doCapture(); }), 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->captureWindowRect(), c.region);
        EXPECT_EQ(window->m_strFinishBtnName, QStringLiteral("finish"));
        ASSERT_EQ(fake.clipboardWrites.size(), 1);
        const QImage pasted = QImage::fromData(fake.clipboardWrites[0], "JPEG");
        ASSERT_EQ(pasted.size(), c.jpeg);
        EXPECT_TRUE(atBestQuality(fake.clipboardWrites[0]));
        // The region's top-left pixel is the screenshot's pixel at (x, y).
        const QPoint origin(int(c.region.x()), int(900 - c.region.y() - c.region.height()));
        EXPECT_TRUE(near(pasted.pixelColor(5, 5), fake.screenImage.pixelColor(origin + QPoint(5, 5)), 12));
        // Only a server's result carries the picture as base64.
        EXPECT_TRUE(g_strCaptureContent.isEmpty());
        QFile f(dir.path(QStringLiteral("r.json")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject result = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(result.value("y").toInt(), c.flag == 1 ? 20 : 0);
    }

    // A server's result: the clipboard's bytes, as base64.
    g_bServerMode = true;
    fake.clipboardWrites.clear();
    window->setCaptureParam(Request{{"AutoCaptureFlag", 2}});
    // In server mode the call returns instead of throwing, so it needs no exitStatusOf(); an end
    // of the process here would fail the test.
    window->doCapture();
    ASSERT_EQ(fake.clipboardWrites.size(), 1);
    EXPECT_EQ(server::pendingServerContent(), fake.clipboardWrites[0].toBase64());
    g_bServerMode = false;
}

TEST_F(CaptureRoadTest, RequestRectanglesOffTheScreenOrImpossible)
{
    // The request rectangle is held to the 1440 x 900 screen: no pixel that
    // is not on it is made, and one with no point on it (or a negative size)
    // is reported as a cancel with an empty region, the clipboard untouched.
    struct Case {
        const char* name;
        int x, y, w, h;
        int status;
        QRect reported; // x, y, Width, Height of the result, top-left origin
    };
    // As an x and a width together it makes a right edge that does not fit in an int, so these
    // rows also cover the arithmetic of the clipping.
    const int big = INT_MAX;
    // What is reported is the part on the screen: a width of INT_MAX from x = 10 becomes 1440 - 10
    // = 1430, and 100 wide from -5 becomes 95. INT_MIN + INT_MAX is -1, so that rectangle ends
    // before the screen begins. An empty size still gives one pixel if its corner is on the
    // screen, but y = 900 is already below the last row.
    const Case cases[] = {
        {"inside", 10, 20, 100, 50, 1, {10, 20, 100, 50}},
        {"negative width", 10, 20, -5, 50, 2, {0, 0, 0, 0}},
        {"negative height", 10, 20, 100, -5, 2, {0, 0, 0, 0}},
        {"width INT_MAX", 10, 20, big, 50, 1, {10, 20, 1430, 50}},
        {"height INT_MAX", 10, 20, 100, big, 1, {10, 20, 100, 880}},
        {"x and width INT_MAX", big, 20, big, 50, 2, {0, 0, 0, 0}},
        {"y and height INT_MAX", 10, big, 100, big, 2, {0, 0, 0, 0}},
        {"left of the screen", -200, 20, 100, 50, 2, {0, 0, 0, 0}},
        {"hanging over the left and top", -5, -7, 100, 50, 1, {0, 0, 95, 43}},
        {"20000 x 20000", 0, 0, 20000, 20000, 1, {0, 0, 1440, 900}},
        {"from INT_MIN, ending left of and above the screen", INT_MIN, INT_MIN, big, big, 2, {0, 0, 0, 0}},
        {"0 x 0 at (10, 10)", 10, 10, 0, 0, 1, {10, 10, 1, 1}},
        {"0 x 0 at the bottom edge", 10, 900, 0, 0, 2, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clipboardWrites.clear();
        const QString path = dir.path(QStringLiteral("r.json"));
        // The rows share one result path, so the old file is removed; otherwise a capture that
        // wrote nothing would be judged by the result of the row before.
        QFile::remove(path);
        g_strCaptureContent = QByteArray();
        Request r{{"AutoCaptureFlag", 1}, {"x", c.x}, {"y", c.y}, {"Width", c.w}, {"Height", c.h},
                  {"DataSavePath", path}};
        window->setCaptureParam(r);
        EXPECT_EQ(exitStatusOf([&] { window->doCapture(); }), c.status);
        EXPECT_FALSE(window->isVisible());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject result = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(result.value("Type").toInt(), c.status);
        EXPECT_EQ(QRect(result.value("x").toInt(), result.value("y").toInt(), result.value("Width").toInt(),
                        result.value("Height").toInt()),
                  c.reported);
        // A cancel has no picture, so the row ends after checking that neither the clipboard nor
        // the base64 content received one.
        if (c.status != 1) {
            EXPECT_TRUE(fake.clipboardWrites.isEmpty());
            EXPECT_TRUE(g_strCaptureContent.isEmpty());
            continue;
        }
        ASSERT_EQ(fake.clipboardWrites.size(), 1);
        const QImage pasted = QImage::fromData(fake.clipboardWrites[0], "JPEG");
        EXPECT_EQ(pasted.size(), c.reported.size()) << "only pixels of the screen";
        // At scale 1 the reported top left corner is also the pixel position in the screenshot.
        // Pixel (0, 0) is sampled because the smallest result is just 1 x 1.
        EXPECT_TRUE(near(pasted.pixelColor(0, 0), fake.screenImage.pixelColor(c.reported.topLeft()), 12));
    }
}

TEST_F(CaptureRoadTest, NoImageIsNeverReportedAsFinished)
{
    // The working image is gone (no screenshot came back): finish and save
    // render nothing, so the capture ends as a cancel, no panel opens and
    // the clipboard keeps what it held.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "finish");
        fake.clipboardWrites.clear();
        fake.clipboardClears = 0;
        // Emptied so that the type 2 read at the end comes from this round and not from the one
        // before.
        g_dicCaptureResult = QJsonObject();
        window->doCapture();
        window->myView->keepRegion(QRectF(10, 10, 100, 100));
        // Comes after doCapture(), which fills the working image anew; cleared any earlier, it
        // would be back by the time of the finish or save.
        view->currentImage = QImage();
        EXPECT_EQ(exitStatusOf([&] { save ? window->onSave() : window->onOK(); }), 2);
        EXPECT_EQ(window->m_savePanel, nullptr);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(fake.clipboardWrites.isEmpty());
        // Clears are counted apart from writes: emptying the clipboard without writing to it would
        // also lose what the user had there.
        EXPECT_EQ(fake.clipboardClears, 0);
        EXPECT_EQ(g_dicCaptureResult.value("Type").toInt(), 2);
    }
}

TEST_F(CaptureRoadTest, ARegionTheEncoderRefusesIsACancel)
{
    // Wider than JPEG allows (65,500 pixels): the encoder gives no data, and
    // the capture ends as a cancel with the clipboard untouched.
    fake.screenList = {ScreenInfo{QRectF(0, 0, 70000, 10), 1.0}};
    fake.screenImage = patternImage(70000, 10, 1.0);
    fake.mouse = {100, 5};
    // Flag 2 asks for the whole screen, so the full width of 70,000 pixels reaches the encoder.
    window->setCaptureParam(Request{{"AutoCaptureFlag", 2}});
    EXPECT_EQ(exitStatusOf([&] { window->doCapture(); }), 2);
    EXPECT_TRUE(fake.clipboardWrites.isEmpty());
    EXPECT_EQ(fake.clipboardClears, 0);
    EXPECT_TRUE(g_strCaptureContent.isEmpty());
    // A status of 2 alone would look the same as a cancel by the user; the log line shows that it
    // was the rendering that gave nothing.
    EXPECT_TRUE(fake.logLines.contains(QStringLiteral("no image: the region could not be rendered")));
}

TEST_F(CaptureRoadTest, ThinRegionIsWidenedToOnePoint)
{
    window->doCapture();
    // Both ways of being too thin at once: a width of 0.4 and a height of 0. Each is raised to 1,
    // in the window's own region as well as in the encoded picture.
    window->myView->keepRegion(QRectF(10, 10, 0.4, 0));
    EXPECT_EQ(exitStatusOf([&] { window->onOK(); }), 1);
    EXPECT_EQ(window->captureWindowRect().size(), QSizeF(1, 1));
    EXPECT_EQ(QImage::fromData(fake.clipboardWrites.last(), "JPEG").size(), QSize(1, 1));
}

TEST_F(CaptureRoadTest, ClipAndCurrentRect)
{
    window->rectScreen = QRectF(0, 0, 1440, 900);
    struct Clip { QRectF in, out; };
    // Each of the first four rows crosses or touches another edge. At the left and bottom the
    // origin moves to 1 and the size loses just the overhang: y = -20 with height 100 gives 1 and
    // 80. At the right and top the origin stays and one point goes, 100 to 99. The last row is
    // well inside and unchanged.
    const Clip clips[] = {
        {{-50, 10, 300, 100}, {1, 10, 250, 100}}, {{10, -20, 100, 100}, {10, 1, 100, 80}},
        {{1340, 10, 100, 100}, {1340, 10, 99, 100}}, {{10, 800, 100, 100}, {10, 800, 100, 99}},
        {{10, 10, 100, 100}, {10, 10, 100, 100}},
    };
    for (const Clip& c : clips)
        EXPECT_EQ(window->clipWindowRect(c.in), c.out);
    // The drag runs to the left and upwards, so the x of the rectangle has to come from the
    // current point and the width from the distance between the two.
    window->startLocation = QPointF(100.1, 50);
    window->currentLocation = QPointF(20, 80.7);
    const QRectF r = window->currentRect();
    EXPECT_EQ(r.x(), 20.0);
    // The subtraction in float differs slightly from the one in double, and the comparison is
    // exact, so computing this in double would fail.
    EXPECT_EQ(r.width(), double(100.1f - 20.f)); // single precision
    EXPECT_EQ(r.height(), double(80.7f - 50.f));
}

TEST_F(CaptureRoadTest, SaveWritesTheJpegAsPngAfterConfirm)
{
    view->captureParam.SetSaveName = QStringLiteral("Shot_");
    window->doCapture();
    window->myView->keepRegion(QRectF(100, 100, 40, 30));
    // The default name holds the time to the second, and the clock may move on while onSave()
    // runs. Taking the time before and after lets either stamp match.
    const QString before = formatDate(QStringLiteral("YYYYMMddHHmmss"), QDateTime::currentDateTime());
    window->onSave();
    const QString after = formatDate(QStringLiteral("YYYYMMddHHmmss"), QDateTime::currentDateTime());
    auto* panel = qobject_cast<NSCostomSavePanel*>(window->m_savePanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panel->nameFieldStringValue() == "Shot_" + before || panel->nameFieldStringValue() == "Shot_" + after);
    EXPECT_EQ(panel->message(), g_strSavePanelMessage);
    EXPECT_EQ(panel->screenRect, window->rectScreen);

    // While the panel is open, finish, cancel, undo and another save do nothing.
    EXPECT_EQ(exitStatusOf([&] {
        window->onOK();
        window->onCancel();
        window->onUndo();
        window->onSave();
    }), -1000);
    EXPECT_EQ(window->m_savePanel, panel);
    EXPECT_TRUE(fake.clipboardWrites.isEmpty());

    panel->setDirectory(QFileInfo(dir.path(QStringLiteral("x"))).absolutePath());
    // The chosen name has no extension; the file is later read as x.png, so the save adds it.
    panel->selectFile(QStringLiteral("x"));
    window->m_savePath = dir.path(QStringLiteral("r.json"));
    // accept() is called through QDialog, where it is public. It is virtual, so an override in the
    // panel still runs.
    EXPECT_EQ(exitStatusOf([&] { static_cast<QDialog*>(panel)->accept(); }), 3);
    QFile result(window->m_savePath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(result.readAll()).object().value("Type").toInt(), 3) << "reported as saved";
    QFile saved(dir.path(QStringLiteral("x.png")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray data = saved.readAll();
    EXPECT_TRUE(data.startsWith("\xFF\xD8\xFF")); // JPEG data under the .png name
    EXPECT_EQ(QImage::fromData(data, "JPEG").size(), QSize(40, 30));
    EXPECT_TRUE(atBestQuality(data));
    ASSERT_EQ(fake.clipboardWrites.size(), 1);
    // The same bytes in the file and on the clipboard show that the picture is encoded once and
    // not a second time for the clipboard.
    EXPECT_EQ(fake.clipboardWrites[0], data);
    EXPECT_EQ(window->m_savePathWhenSaveToLocal, QFileInfo(saved).filePath());
    EXPECT_EQ(window->m_strFinishBtnName, QString()); // the save's report clears the button
}

// A save that writes nothing is no save: the reason goes to the log and to
// an alert, nothing reaches the clipboard, and the capture comes back as it
// was (shapes, no watermark baked in) for another place or a finish.
TEST_F(CaptureRoadTest, ASaveThatWritesNothingSaysWhyAndGivesTheCaptureBack)
{
    ASSERT_TRUE(QDir().mkdir(dir.path(QStringLiteral("folder.png"))));
    // Opening a FIFO for writing normally blocks until somebody reads from it, so a save that
    // simply opened the path would hang here instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.path(QStringLiteral("fifo.png"))).constData(), 0644), 0);
    struct Case { const char* what; QString chosen; QString reason; };
    const Case cases[] = {
        {"a missing folder", dir.path(QStringLiteral("missing/x")), QString::fromLocal8Bit(strerror(ENOENT))},
        {"a folder at the path", dir.path(QStringLiteral("folder")), QStringLiteral("not a regular file")},
        {"a FIFO at the path", dir.path(QStringLiteral("fifo")), QStringLiteral("not a regular file")},
    };
    // Captured once, outside the loop: each failed save has to hand back a capture on which the
    // next onSave() works without a new grab.
    window->doCapture();
    window->myView->keepRegion(QRectF(100, 100, 40, 30));
    // A text watermark, which the render draws into the working image.
    g_pWatermarkText->strText = QStringLiteral("Mark");
    g_pWatermarkText->nMinWidth = g_pWatermarkText->nMinHeight = 0;
    // copy() makes separate pixels, so drawing the watermark into the working image cannot change
    // the reference it is compared with.
    const QImage working = view->currentImage.copy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.logLines.clear();
        fake.alertsShown.clear();
        window->onSave();
        auto* panel = qobject_cast<NSCostomSavePanel*>(window->m_savePanel);
        ASSERT_NE(panel, nullptr);
        panel->selectFile(c.chosen);
        EXPECT_EQ(exitStatusOf([&] { static_cast<QDialog*>(panel)->accept(); }), -1000) << "no end of the capture";
        const QStringList failed = fake.logLines.filter(QStringLiteral("save failed:"));
        // One attempt, one line: the log is cleared for each row, so a failure reported twice
        // would show up here.
        ASSERT_EQ(failed.size(), 1) << fake.logLines.join(u'|').toStdString();
        EXPECT_TRUE(failed[0].startsWith(QStringLiteral("save failed:")));
        EXPECT_TRUE(failed[0].contains(c.reason)) << failed[0].toStdString();
        ASSERT_EQ(fake.alertsShown.size(), 1);
        EXPECT_TRUE(fake.alertsShown[0].informativeText.contains(c.chosen + QStringLiteral(".png")));
        EXPECT_TRUE(fake.alertsShown[0].informativeText.contains(c.reason));
        EXPECT_TRUE(fake.clipboardWrites.isEmpty());
        EXPECT_EQ(fake.clipboardClears, 0);
        EXPECT_EQ(window->m_savePanel, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(view->currentImage, working) << "the watermark is not left in the working image";
    }
    // Another place: saved, and only now reported.
    window->onSave();
    auto* panel = qobject_cast<NSCostomSavePanel*>(window->m_savePanel);
    ASSERT_NE(panel, nullptr);
    panel->selectFile(dir.path(QStringLiteral("good")));
    // Status 3 after three failures shows that none of them used up the capture. The single
    // clipboard write checked below belongs to this save.
    EXPECT_EQ(exitStatusOf([&] { static_cast<QDialog*>(panel)->accept(); }), 3);
    QFile saved(dir.path(QStringLiteral("good.png")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(fake.clipboardWrites.size(), 1);
}

TEST_F(CaptureRoadTest, CancellingTheSavePanelReportsTwoAndLeavesTheClipboard)
{
    NSCostomSavePanel* panel = openSavePanel();
    ASSERT_NE(panel, nullptr);
    // Closing the panel without a choice ends the whole capture as a cancel; it does not return to
    // choosing a region.
    EXPECT_EQ(exitStatusOf([&] { panel->reject(); }), 2);
    EXPECT_EQ(fake.clipboardClears, 0);
    EXPECT_TRUE(fake.clipboardWrites.isEmpty());
}

// Server mode: a request arrives while the last capture's panel is open, or
// while the alert of its failed save is up (handled by the alert's own
// event loop): the new capture takes over, and the old one reports nothing.
TEST_F(CaptureRoadTest, ANewCaptureClosesAnOpenSavePanelWithoutAStrayCancel)
{
    g_bServerMode = true;
    g_bScreenRecordPermitted = true;
    struct Case { const char* what; bool duringAlert; };
    for (const Case& c : {Case{"the panel open", false}, Case{"the failed save's alert up", true}}) {
        SCOPED_TRACE(c.what);
        fake.alertsShown.clear();
        // A QPointer turns null when the panel is deleted, which may happen during the new
        // capture, so the later check can ask about it without touching freed memory.
        QPointer<NSCostomSavePanel> panel = openSavePanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->isVisible());
        // Zero and an empty object stand for no report. They are set after the panel is open, so
        // what is found later was written while the new capture took over.
        g_nResultType = 0;
        g_dicCaptureResult = QJsonObject();
        if (c.duringAlert) {
            panel->selectFile(dir.path(QStringLiteral("missing/x")));
            fake.whileAlertShown = [&] {
                window->doCapture();
                // Carries out pending deleteLater() calls right now, while accept() of the old
                // panel is still on the stack waiting for the alert. Code that runs once the alert
                // returns therefore has to cope with the panel being gone.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            static_cast<QDialog*>(panel.data())->accept();
        } else {
            window->doCapture();
        }
        EXPECT_EQ(fake.alertsShown.size(), c.duringAlert ? 1 : 0);
        EXPECT_EQ(g_nResultType, 0) << "no result for the closed panel";
        EXPECT_TRUE(g_dicCaptureResult.isEmpty());
        EXPECT_FALSE(panel && panel->isVisible());
        EXPECT_EQ(window->m_savePanel, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The new capture must be back at the start, choosing a region, and not carry on from
        // where the old one stood.
        EXPECT_EQ(view->captureState, kStateChoosing);
        // The new capture's actions run: its cancel is reported.
        window->onCancel();
        EXPECT_EQ(g_nResultType, kResultCancelled);
        // The type is global, so the cancel just checked must not be left for the next round or
        // another test.
        g_nResultType = 0;
    }
}

TEST(GetContext, ABitmapOfTheImageAtItsPixelSize)
{
    EXPECT_TRUE(CaptureWindow::getContext(QImage()).isNull());
    QImage image = patternImage(30, 20, 2.0);
    // A translucent corner: the bitmap keeps it premultiplied.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Needs the ARGB32 format set above, which stores colour and alpha apart; 128 is about half
    // covered, so premultiplying changes the bytes visibly.
    image.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    const QImage context = CaptureWindow::getContext(image);
    EXPECT_EQ(context.size(), QSize(30, 20));
    EXPECT_EQ(context.format(), QImage::Format_RGBA8888_Premultiplied);
    // These pixels are opaque, and premultiplying by an alpha of 255 changes nothing, so exact
    // equality can be asked for.
    for (const QPoint p : {QPoint(1, 0), QPoint(29, 19), QPoint(17, 5)})
        EXPECT_EQ(context.pixelColor(p), image.pixelColor(p));
    const uchar* first = context.constBits(); // R, G, B, A
    EXPECT_EQ(first[3], 128);
    // Premultiplied red is 200 * 128 / 255, about 100, against 200 if it were stored straight. The
    // margin of 1 leaves the rounding open.
    EXPECT_NEAR(first[0], 200 * 128 / 255, 1);
    EXPECT_NEAR(first[2], 50 * 128 / 255, 1);
}

TEST_F(CaptureRoadTest, UndoDropsTheLastShapeOrOnlyTheOpenTextBox)
{
    // Shows the window. A child widget counts as visible only while its parents are, so without
    // this the text box would look hidden from the start.
    window->doCapture();
    DrawShape shape;
    shape.m_eType = 1;
    view->arrayShapes = {shape, shape};
    QWidget box(window);
    window->textView = &box;
    box.show();
    // Two undos with the same shapes: the first finds the text box open and just hides it, leaving
    // both shapes and the log alone. The second finds it closed and removes a shape.
    window->onUndo();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(view->arrayShapes.size(), 2);
    EXPECT_FALSE(fake.logLines.contains(QStringLiteral("onUndo")));
    window->onUndo();
    EXPECT_EQ(view->arrayShapes.size(), 1);
    EXPECT_TRUE(view->isDrawCurrent);
    EXPECT_TRUE(fake.logLines.contains(QStringLiteral("onUndo")));
    // The box is a local of this test and is destroyed on return, while the window lives on, so
    // the pointer must not stay behind.
    window->textView = nullptr;
}

TEST_F(CaptureRoadTest, TimerRegrabsOnceWhenThePointerReachesAnotherScreen)
{
    // The second screen is 1080 high and starts at y = -180, so its top is level with the
    // primary's: -180 + 1080 = 900. Counted from the top left its y is 900 + 180 - 1080 = 0, which
    // is the rectangle the grab is expected to ask for.
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}, ScreenInfo{QRectF(1440, -180, 1920, 1080), 1.0}};
    fake.screenImage = patternImage(3360, 1080, 1.0);
    fake.mouse = {100, 100};
    window->doCapture();
    ASSERT_NE(window->m_timer, nullptr);
    const auto regrabs = [&] { return fake.logLines.count(QStringLiteral("start recapture")); };
    // One tick of the timer, now (a re-grab replaces the timer).
    const auto tick = [&] {
        QTimerEvent e(window->m_timer->timerId());
        // sendEvent() delivers at once, so the timer's slot has run when tick() returns and no
        // waiting is needed. The id must be that of the current timer, because QTimer ignores
        // events with another one.
        QCoreApplication::sendEvent(window->m_timer, &e);
    };
    fake.mouse = {200, 300}; // same screen
    tick();
    EXPECT_EQ(regrabs(), 0);
    fake.mouse = {2000, 300};
    tick();
    EXPECT_EQ(regrabs(), 1);
    EXPECT_EQ(window->rectScreen, QRectF(1440, -180, 1920, 1080));
    EXPECT_EQ(fake.captures.last(), QRectF(1440, 0, 1920, 1080));
    tick(); // unchanged position
    // The pointer moves again but stays on the second screen. The count must still be 1, so what
    // triggers a re-grab is the change of screen and not the movement.
    fake.mouse = {2100, 310};
    tick();
    EXPECT_EQ(regrabs(), 1);
    EXPECT_EQ(fake.windowListReads, 1); // the list of the first grab serves the re-grab
    // Once the region is chosen the timer no longer follows the pointer.
    view->captureState = 2;
    fake.mouse = {100, 100};
    tick();
    EXPECT_EQ(regrabs(), 1);
}

TEST_F(CaptureRoadTest, ServerModeWithoutPermissionCancels)
{
    g_bServerMode = true;
    g_nResultType = 0;
    // Unlike the entries made by windowAt(), this window comes without a name. On macOS other
    // programs' window names are withheld until screen recording is permitted.
    fake.windows = {WindowInfo{2, 0, QRectF(0, 0, 10, 10), false, {}, true, 0, 1, "x"}};
    // The answer has to be in place before doCapture(), which shows the alert and acts on the
    // reply within the same call. The second button leads to the cancel.
    fake.alertAnswer = Alerts::SecondButtonReturn;
    window->doCapture();
    EXPECT_EQ(fake.alertsShown.size(), 1);
    EXPECT_EQ(g_nResultType, 2);
    EXPECT_FALSE(window->isVisible());
    // Left at 2, the global would look like a result to a later test.
    g_nResultType = 0;
}

} // namespace zc::test
