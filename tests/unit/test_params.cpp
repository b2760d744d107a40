// A request applied to the editor: records, texts, tooltips, extension
// items and host images, and values of the wrong kind.
#include "EditorFixture.h"


#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <climits>
#include <functional>

namespace zc::test {

namespace {

// A parse error fails the running test but does not stop it: the caller then gets an empty object,
// the same as a request without keys. EXPECT is used because ASSERT cannot return from a function
// with a result.
Request json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Builds a list with a known item count, each item naming its own index, so a check can tell which
// position a text came from: bars(3) is "t0|t1|t2".
QString bars(int count, const char* prefix = "t")
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i);
    return items.join(u'|');
}

// Alpha is kept along with the three channels, so two colours that differ in opacity alone do not
// compare equal.
QJsonObject colour(const QColor& c)
{
    return {{"r", c.red()}, {"g", c.green()}, {"b", c.blue()}, {"a", c.alpha()}};
}

// Everything a request can change, for comparing one outcome with another.
QJsonObject snapshot(const CaptureWindow& w)
{
    // The snapshot mixes the window's own record with process-wide globals, because a request
    // writes to both. A new request field has to be added here too, or the comparison of outcomes
    // will not notice it.
    const CaptureParam& p = w.myView->captureParam;
    QJsonObject s;
    s["CmdType"] = p.CmdType;
    s["IsGBK"] = p.IsGBK;
    s["Pensize"] = p.Pensize;
    s["DrawType"] = p.DrawType;
    s["TrackColor"] = colour(p.TrackColor);
    s["EditBorderColor"] = colour(p.EditBorderColor);
    s["Transparent"] = p.Transparent;
    s["SetSaveName"] = p.SetSaveName;
    s["SetMagnifierLogoText"] = p.SetMagnifierLogoText;
    // A null text becomes JSON null and an empty one becomes "", since "never given" and "given as
    // empty" are different outcomes and a plain QString comparison treats them as equal.
    s["SetToolbarText"] = p.SetToolbarText.isNull() ? QJsonValue() : QJsonValue(p.SetToolbarText);
    s["MoreInfo"] = p.MoreInfo.isNull() ? QJsonValue() : QJsonValue(p.MoreInfo);
    s["nMosaicType"] = p.nMosaicType;
    s["strDefaultPath"] = p.strDefaultPath.isNull() ? QJsonValue() : QJsonValue(p.strDefaultPath);
    s["hideCurrentWindow"] = p.hideCurrentWindow;
    s["autoCaptureFlag"] = p.autoCaptureFlag;
    s["rect"] = QJsonArray{p.xPos, p.yPos, p.nWidth, p.nHeight};
    s["backDrawType"] = w.myView->backDrawType;
    s["m_savePath"] = w.m_savePath.isNull() ? QJsonValue() : QJsonValue(w.m_savePath);
    s["g_bEnglish"] = g_bEnglish;
    s["texts"] = QJsonArray{g_strPrepareStart, g_strPrepareTitle, g_strPrepareHint1, g_strPrepareHint2,
                            g_strSavePanelMessage};
    QJsonObject tips;
    for (auto it = w.m_dicTooltips.begin(); it != w.m_dicTooltips.end(); ++it)
        tips[it.key()] = it.value();
    s["tooltips"] = tips;
    QJsonObject visible;
    // QJsonObject compares by key, so the order in which this table and the image table are walked
    // has no effect on the result.
    for (const auto& [k, v] : ToolVisibilityMap)
        visible[QString::fromStdString(k)] = v;
    s["visibility"] = visible;
    QJsonObject images;
    for (const auto& [k, v] : ToolImageTable)
        images[QString::fromStdString(k)] = QJsonArray{v.first, v.second};
    s["images"] = images;
    const WatermarkPictureStr& pic = *g_pWatermarkPicture;
    // The cached picture is recorded only as present or not; two different pictures with the same
    // settings would compare equal.
    s["picture"] = QJsonArray{pic.nShowType, pic.nMinWidth, pic.nMinHeight, pic.nMaxWidth, pic.nMaxHeight,
                              pic.nShowOffset, pic.nWidthInterval, pic.nHeightInterval, pic.strWatermarkFilepath,
                              pic.pWatermarkImage.isNull()};
    s["watermarkText"] = g_pWatermarkText->strText;
    return s;
}

// The default texts as the editor's table writes them.
QStringList chineseTexts()
{
    // The order of the table is the order of the result, and it must match currentTexts(), as the
    // lists are compared position by position.
    QStringList texts;
    for (const DefaultText& t : defaultTexts())
        texts.append(t.chinese);
    return texts;
}

QStringList englishTexts()
{
    QStringList texts;
    for (const DefaultText& t : defaultTexts())
        texts.append(t.english);
    return texts;
}

// Reads the five globals at the moment of the call, in the order that items 12 to 16 of
// SetToolbarText fill them.
QStringList currentTexts()
{
    return {g_strPrepareStart, g_strPrepareTitle, g_strPrepareHint1, g_strPrepareHint2, g_strSavePanelMessage};
}

// The size of 3 x 2 is what the host image test looks for after loading; unequal sides would also
// reveal a swapped width and height.
QByteArray pngData()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    // QImage::save writes to an open device, so the buffer is opened first; its bytes land in
    // `data`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Adds a way to send requests to the fixture's window, and a temporary directory for the image
// files some tests need.
class ParamsTest : public EditorTest {
protected:
    void apply(const Request& r, bool serverMode = false)
    {
        // Set on every call, so a server-mode request does not leave the flag on for the next one.
        // It has to come before setCaptureParam, which treats DataSavePath differently in the two
        // modes.
        g_bServerMode = serverMode;
        window->setCaptureParam(r);
    }
    TempDir dir;
};

using Check = std::function<void(CaptureWindow&)>;

// One row of the table: the requests sent earlier, the request under test, and the check on what
// is left afterwards.
struct ParamCase {
    const char* name;
    // These are sent in one-shot mode even when the row asks for server mode; that flag applies to
    // `request` alone.
    QList<Request> before; // earlier requests of the same process
    Request request;
    Check check;
    bool serverMode = false;
};

} // namespace

// Runs a table of requests. Each row starts from a new SetUp, sends its earlier requests in order,
// then its own, and hands the resulting window to the row's check.
TEST_F(ParamsTest, RequestsAndTheStateTheyLeave)
{
    // Expects the full set of Chinese defaults: the language flag, the five texts, the tooltips
    // and the save name. The logo text is left to the rows that care about it.
    const auto expectChinese = [](CaptureWindow& w) {
        EXPECT_FALSE(g_bEnglish);
        EXPECT_EQ(currentTexts(), chineseTexts());
        for (const DefaultTooltip& t : defaultTooltips())
            EXPECT_EQ(w.m_dicTooltips.value(QString::fromLatin1(t.key)), QString::fromUtf8(t.chinese)) << t.key;
        EXPECT_EQ(w.myView->captureParam.SetSaveName, defaultSaveName(false));
    };
    // Expects the full English set. The rows using it show how Ex is read: as a leading integer
    // that must equal 1, so "1abc", " +1" and 1.7 all select English, while 2 and "abc" do not.
    const auto expectEnglish = [&](CaptureWindow& w) {
        EXPECT_TRUE(g_bEnglish);
        EXPECT_EQ(currentTexts(), englishTexts());
        for (const DefaultTooltip& t : defaultTooltips())
            EXPECT_EQ(w.m_dicTooltips.value(QString::fromLatin1(t.key)), QString::fromLatin1(t.english)) << t.key;
        EXPECT_EQ(w.myView->captureParam.SetSaveName, defaultSaveName(true));
        EXPECT_EQ(w.myView->captureParam.SetMagnifierLogoText, defaultMagnifierLogoText(true));
    };
    // A missing key gives a null text, which compares equal to an empty one. Rows that expect an
    // empty tooltip therefore also check the size of the table.
    const auto tip = [](CaptureWindow& w, const char* key) { return w.m_dicTooltips.value(QString::fromLatin1(key)); };
    // Looks the key up with find and returns a copy, so asking for a missing entry does not create
    // one, as operator[] would, and spoil a later check for an empty table.
    const auto image = [](const char* key) -> std::optional<ToolImageSources> {
        const auto it = ToolImageTable.find(key);
        if (it == ToolImageTable.end())
            return std::nullopt;
        return it->second;
    };

    // Sets a non-default value for many fields at once. It serves as a request under test and also
    // as the earlier request whose values later rows expect to be kept or replaced.
    const Request numbers = json(R"({"BkDrawType":3,"Pensize":6,"DrawType":1,"Transparent":100,"TrackColor":65280,
        "EditBorderColor":255,"MosaicType":4,"AutoCaptureFlag":2,"HideCurrentWindow":1,"x":10,"y":20,"Width":300,
        "Height":200,"DefaultPath":"/home/u","MoreInfo":"9,x","SetToolbarText":"a|b","DataSavePath":"/tmp/r.json"})");

    const QList<ParamCase> cases = {
        {"empty request", {}, Request(), [&](CaptureWindow& w) {
             const CaptureParam& p = w.myView->captureParam;
             EXPECT_TRUE(w.m_savePath.isNull());
             expectChinese(w);
             // Only the built-in tooltips are there; the six extbtn entries appear once a toolbar
             // text is long enough to name them.
             EXPECT_EQ(w.m_dicTooltips.size(), 12);
             EXPECT_EQ(p.SetMagnifierLogoText, defaultMagnifierLogoText(false));
             EXPECT_TRUE(g_pWatermarkText->strText.isEmpty());
             EXPECT_TRUE(IsToolEnabled(QStringLiteral("glitter")) && IsToolEnabled(QStringLiteral("mosaic")));
             // Every other field as it was.
             CaptureParam defaults;
             // The expected values come from the record's own defaults, so changing a default
             // there does not break this row.
             defaults.initDefaultValue();
             EXPECT_EQ(p.Transparent, defaults.Transparent);
             EXPECT_EQ(p.TrackColor, defaults.TrackColor);
             EXPECT_EQ(p.EditBorderColor, defaults.EditBorderColor);
             EXPECT_EQ(p.nMosaicType, 1);
             EXPECT_EQ(p.Pensize + p.DrawType + p.autoCaptureFlag + p.hideCurrentWindow + p.xPos + p.yPos
                           + p.nWidth + p.nHeight, 0);
             EXPECT_TRUE(p.SetToolbarText.isNull() && p.MoreInfo.isNull() && p.strDefaultPath.isNull());
             EXPECT_EQ(w.myView->backDrawType, 1);
             EXPECT_EQ(g_pWatermarkPicture->nShowType, 1);
             EXPECT_TRUE(ToolImageTable.empty());
         }},
        {"numbers and texts stored", {}, numbers, [](CaptureWindow& w) {
             const CaptureParam& p = w.myView->captureParam;
             EXPECT_EQ(w.m_savePath, QStringLiteral("/tmp/r.json"));
             EXPECT_EQ(w.myView->backDrawType, 3);
             EXPECT_EQ(p.Pensize, 6);
             EXPECT_EQ(p.DrawType, 1);
             EXPECT_EQ(p.Transparent, 100.0f);
             // The lowest byte is red, the next green, the third blue. 65280 is 0x00FF00, so
             // green; 255 fills only the lowest byte, so the border colour is red.
             EXPECT_EQ(p.TrackColor, QColor(0, 255, 0));
             EXPECT_EQ(p.EditBorderColor, QColor(255, 0, 0));
             EXPECT_EQ(p.nMosaicType, 4);
             EXPECT_EQ(p.autoCaptureFlag, 2);
             EXPECT_EQ(p.hideCurrentWindow, 1);
             EXPECT_EQ(QRect(p.xPos, p.yPos, p.nWidth, p.nHeight), QRect(10, 20, 300, 200));
             EXPECT_EQ(p.strDefaultPath, QStringLiteral("/home/u"));
             EXPECT_EQ(p.MoreInfo, QStringLiteral("9,x"));
             EXPECT_EQ(p.SetToolbarText, QStringLiteral("a|b"));
         }},
        {"absent keys keep the last request's values", {numbers}, Request(), [&](CaptureWindow& w) {
             const CaptureParam& p = w.myView->captureParam;
             EXPECT_TRUE(w.m_savePath.isNull()); // replaced on every one-shot request
             // Unlike the save path, these fields change only when their key is present, so the
             // earlier request's 3 is still here after an empty one.
             EXPECT_EQ(w.myView->backDrawType, 3);
             EXPECT_EQ(p.Transparent, 100.0f);
             EXPECT_EQ(p.TrackColor, QColor(0, 255, 0));
             EXPECT_EQ(QRect(p.xPos, p.yPos, p.nWidth, p.nHeight), QRect(10, 20, 300, 200));
             EXPECT_EQ(p.MoreInfo, QStringLiteral("9,x"));
             EXPECT_EQ(p.SetToolbarText, QStringLiteral("a|b"));
             EXPECT_EQ(p.strDefaultPath, QStringLiteral("/home/u"));
             // The kept toolbar text "a|b" has two items, too few to replace anything, so the
             // default texts and tooltips still apply.
             expectChinese(w);
         }},
        {"server mode ignores DataSavePath", {numbers}, json(R"({"DataSavePath":"/tmp/other.json"})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.m_savePath, QStringLiteral("/tmp/r.json")); }, true},
        {"Ex 1", {}, json(R"({"Ex":1})"), expectEnglish},
        {"Ex \"1abc\"", {}, json(R"({"Ex":"1abc"})"), expectEnglish},
        {"Ex \" +1\"", {}, json(R"({"Ex":" +1"})"), expectEnglish},
        {"Ex 1.7", {}, json(R"({"Ex":1.7})"), expectEnglish},
        {"Ex 2", {}, json(R"({"Ex":2})"), expectChinese},
        {"Ex \"abc\"", {}, json(R"({"Ex":"abc"})"), expectChinese},
        {"Ex absent after an English request", {json(R"({"Ex":1})")}, Request(), expectChinese},
        {"SetToolbarText with 11 items: ignored", {}, Request{{"SetToolbarText", bars(11)}}, [&](CaptureWindow& w) {
             expectChinese(w);
             // The list is too short to take effect, yet the raw text is still stored in the
             // record.
             EXPECT_EQ(w.myView->captureParam.SetToolbarText, bars(11));
         }},
        {"SetToolbarText with 12 items, first request, Ex 1", {}, Request{{"SetToolbarText", bars(12)}, {"Ex", 1}},
         [&](CaptureWindow& w) {
             // Twelve items are the smallest list that counts. They fill the tooltips in the order
             // of defaultTooltips().
             for (int i = 0; i < 12; ++i)
                 EXPECT_EQ(tip(w, defaultTooltips()[i].key), QStringLiteral("t%1").arg(i));
             // A list that counts also keeps the language defaults from being written, so with Ex
             // 1 the texts remain the Chinese ones from the start. The next row shows the same
             // with English texts left by an earlier request.
             EXPECT_EQ(currentTexts(), chineseTexts()); // the five texts stay
             EXPECT_TRUE(g_bEnglish);
             // The save name does not depend on the toolbar text: it follows Ex even when the five
             // texts do not.
             EXPECT_EQ(w.myView->captureParam.SetSaveName, defaultSaveName(true));
         }},
        {"SetToolbarText with 12 items after an English request", {json(R"({"Ex":1})")},
         Request{{"SetToolbarText", bars(12)}},
         [&](CaptureWindow&) { EXPECT_EQ(currentTexts(), englishTexts()); }},
        {"SetToolbarText with 17 items", {}, Request{{"SetToolbarText", bars(17)}}, [&](CaptureWindow& w) {
             // Items 0 to 11 are tooltips and items 12 to 16 are the five texts, so 17 items fill
             // both groups and leave nothing for the extension buttons.
             EXPECT_EQ(currentTexts(), (QStringList{"t12", "t13", "t14", "t15", "t16"}));
             EXPECT_FALSE(w.m_dicTooltips.contains(QStringLiteral("extbtn1")));
         }},
        {"SetToolbarText with 23 items", {}, Request{{"SetToolbarText", bars(23)}}, [&](CaptureWindow& w) {
             // The extension buttons take items 17 to 22: extbtn1 gets t17 and extbtn6 gets t22.
             for (int i = 1; i <= 6; ++i)
                 EXPECT_EQ(w.m_dicTooltips.value(QStringLiteral("extbtn%1").arg(i)), QStringLiteral("t%1").arg(16 + i));
             // 12 built-in tooltips and 6 extension buttons.
             EXPECT_EQ(w.m_dicTooltips.size(), 18);
         }},
        {"SetToolbarText with 25 items and empty ones", {}, Request{{"SetToolbarText", "|" + bars(24)}},
         [&](CaptureWindow& w) {
             // The leading bar makes item 0 empty and moves the others up by one, so "t0" is item
             // 1. An empty item is applied as an empty tooltip, not skipped in favour of the
             // default.
             EXPECT_EQ(tip(w, "rectangle"), QString());
             EXPECT_EQ(tip(w, "circle"), QStringLiteral("t0"));
             // The list has 25 items but 12 + 5 + 6 = 23 places; the last two items add no entry.
             EXPECT_EQ(w.m_dicTooltips.size(), 18);
         }},
        {"SetSaveName present and empty", {}, json(R"({"SetSaveName":"","Ex":1})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.SetSaveName, QString()); }},
        {"SetSaveName and logo text given", {}, json(R"({"SetSaveName":"shot_","SetMagnifierLogoText":""})"),
         [](CaptureWindow& w) {
             EXPECT_EQ(w.myView->captureParam.SetSaveName, QStringLiteral("shot_"));
             // An empty text that was given replaces the default; only an absent key brings the
             // default back.
             EXPECT_EQ(w.myView->captureParam.SetMagnifierLogoText, QString());
         }},
        {"SetWatermarkPictureTypeEx with six items", {}, json(R"({"SetWatermarkPictureTypeEx":"2|100|100|600|600|10"})"),
         [](CaptureWindow&) {
             const WatermarkPictureStr& p = *g_pWatermarkPicture;
             // Six items are enough for the first six fields. The two intervals were not given and
             // stay at 60.
             EXPECT_EQ(QList<int>({p.nShowType, p.nMinWidth, p.nMinHeight, p.nMaxWidth, p.nMaxHeight, p.nShowOffset,
                                   p.nWidthInterval, p.nHeightInterval}),
                       QList<int>({2, 100, 100, 600, 600, 10, 60, 60}));
         }},
        {"SetWatermarkPictureTypeEx with five items", {}, json(R"({"SetWatermarkPictureTypeEx":"2|100|100|600|600"})"),
         [](CaptureWindow&) {
             const WatermarkPictureStr& p = *g_pWatermarkPicture;
             // Five items are too few, so none of them is applied: the show type stays 1 and not
             // 2, the least width 60 and not 100, the offset 20.
             EXPECT_EQ(QList<int>({p.nShowType, p.nMinWidth, p.nMinHeight, p.nMaxWidth, p.nMaxHeight, p.nShowOffset}),
                       QList<int>({1, 60, 0, 600, 600, 20}));
         }},
        {"SetWatermarkPictureTypeEx with nine items", {}, json(R"({"SetWatermarkPictureTypeEx":"4|1|2|3|4|5|70|80|99"})"),
         [](CaptureWindow&) {
             EXPECT_EQ(g_pWatermarkPicture->nShowType, 4);
             // The seventh and eighth items set the intervals that a list of six leaves alone.
             EXPECT_EQ(g_pWatermarkPicture->nWidthInterval, 70);
             EXPECT_EQ(g_pWatermarkPicture->nHeightInterval, 80);
         }},
        {"request without SetWatermarkTextValue", {json(R"({"SetWatermarkTextValue":"secret"})")}, Request(),
         [](CaptureWindow&) { EXPECT_EQ(g_pWatermarkText->strText, QString()); }},
        {"SetWatermarkTextValue", {}, json(R"({"SetWatermarkTextValue":"a\nb"})"),
         [](CaptureWindow&) { EXPECT_EQ(g_pWatermarkText->strText, QStringLiteral("a\nb")); }},
        {"more_ext_count 3 applies items 0, 1, 2 in order",
         {},
         json(R"({"more_ext_count":3,"more_ext2":"4,rectangle|1|0|C","more_ext0":"4,rectangle|1|0|A",
                  "more_ext1":"4,rectangle|2|0|B","more_ext3":"4,circle|1|0|X"})"),
         [&](CaptureWindow&) {
             // The ASSERT leaves this check before the arrow below would read an empty optional.
             ASSERT_TRUE(image("rectangle"));
             // Slot 1 of a new entry fills both places, later ones only their own: A gives (A, A),
             // B in slot 2 gives (A, B), C in slot 1 gives (C, B). Taking the items in the order
             // they are written, 2, 0, 1, would end with A in first place.
             EXPECT_EQ(image("rectangle")->first, QStringLiteral("C"));
             EXPECT_EQ(image("rectangle")->second, QStringLiteral("B"));
             // Item 3 is outside a count of 3, which covers the indexes 0 to 2.
             EXPECT_FALSE(image("circle"));
         }},
        {"more_ext_count with a gap and odd key spellings",
         {},
         json(R"({"more_ext_count":"3","more_ext0":"4,arrow|1|0|A","more_ext02":"4,circle|1|0|X",
                  "more_ext+2":"4,circle|1|0|X","more_ext2":"4,brush|1|0|B"})"),
         [&](CaptureWindow&) {
             EXPECT_TRUE(image("arrow"));
             // Index 1 is missing, and the gap does not end the run: item 2 is still applied. The
             // count itself may be a text, here "3".
             EXPECT_TRUE(image("brush"));
             // "more_ext02" and "more_ext+2" are not other spellings of index 2; only the plain
             // decimal form is taken.
             EXPECT_FALSE(image("circle"));
         }},
        {"more_ext_count 0", {}, json(R"({"more_ext_count":0,"more_ext0":"4,rectangle|1|0|A"})"),
         [](CaptureWindow&) { EXPECT_TRUE(ToolImageTable.empty()); }},
        {"more_ext_count -1", {}, json(R"({"more_ext_count":-1,"more_ext0":"4,rectangle|1|0|A"})"),
         [](CaptureWindow&) { EXPECT_TRUE(ToolImageTable.empty()); }},
        {"MoreInfo comes before the counted items", {},
         json(R"({"MoreInfo":"4,text|1|0|M,ignored","more_ext_count":1,"more_ext0":"4,text|1|0|N"})"),
         [&](CaptureWindow& w) {
             EXPECT_EQ(image("text")->first, QStringLiteral("N"));
             // M is still in second place because MoreInfo came first and filled both places, and
             // N then replaced only the first. In the opposite order the result would be M first
             // and N second.
             EXPECT_EQ(image("text")->second, QStringLiteral("M"));
             // The record keeps the whole text, although the part after the second comma has no
             // effect on the image source.
             EXPECT_EQ(w.myView->captureParam.MoreInfo, QStringLiteral("4,text|1|0|M,ignored"));
         }},
        {"type 4 for extbtn1 stores nothing", {}, json(R"({"MoreInfo":"4,extbtn1|1|0|img.png"})"),
         [](CaptureWindow&) { EXPECT_TRUE(ToolImageTable.empty()); }},
        {"type 4 for rectangle, slot 1, hover 1", {}, json(R"({"MoreInfo":"4,rectangle|1|1|src"})"),
         [&](CaptureWindow&) {
             // The hover flag does not mark the entry; it stores it under a key of its own, ending
             // in "_hov", so the plain key stays absent.
             ASSERT_TRUE(image("rectangle_hov"));
             EXPECT_EQ(image("rectangle_hov")->first, QStringLiteral("src"));
             EXPECT_EQ(image("rectangle_hov")->second, QStringLiteral("src"));
             EXPECT_FALSE(image("rectangle"));
         }},
        {"type 4 with a short list, other types, no comma", {},
         json(R"({"more_ext_count":5,"more_ext0":"4,rectangle|1|1","more_ext1":"2,rectangle","more_ext2":"3,extbtn1",
                  "more_ext3":"4","more_ext4":"7,rectangle|1|0|x"})"),
         [](CaptureWindow&) {
             // None of the five items stores an image: the type 4 list has three parts where four
             // are needed, the "4" has no comma, and types 2, 3 and 7 are not image items.
             EXPECT_TRUE(ToolImageTable.empty());
             EXPECT_TRUE(IsToolEnabled(QStringLiteral("rectangle")));
             // Types 2 and 3 act on visibility: the tool named with type 2 is enabled afterwards,
             // the one named with type 3 is not.
             EXPECT_FALSE(IsToolEnabled(QStringLiteral("extbtn1")));
         }},
        {"TrackColor 255", {}, json(R"({"TrackColor":255})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.TrackColor, QColor(255, 0, 0)); }},
        {"TrackColor 16711680", {}, json(R"({"TrackColor":16711680})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.TrackColor, QColor(0, 0, 255)); }},
        {"EditBorderColor becomes opaque", {}, json(R"({"EditBorderColor":"16711680"})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.EditBorderColor, QColor(0, 0, 255, 255)); }},
        {"Transparent \"128.9\"", {}, json(R"({"Transparent":"128.9"})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.Transparent, 128.0f); }},
        {"Transparent 99.99", {}, json(R"({"Transparent":99.99})"),
         [](CaptureWindow& w) { EXPECT_EQ(w.myView->captureParam.Transparent, 99.0f); }},
    };

    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because googletest runs it only once per test. Rows such as
        // "more_ext_count 0" expect an empty image table after earlier rows have filled it, so
        // window and globals must start afresh.
        SetUp();
        for (const Request& r : c.before)
            apply(r);
        apply(c.request, c.serverMode);
        // The window is looked up only now, after SetUp, so the check sees the one this row's
        // requests went to.
        c.check(*window);
    }
}

// Compares the split that stops at a given number of items with the complete one, for texts
// shorter and longer than the bound.
TEST(BarList, BoundedSplitGivesTheItemsThatAreRead)
{
    // As far as maxItems - 1 items, the bounded split equals the full one;
    // the last item holds the rest of the text.
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("a|b"), QStringLiteral("||"),
                             QStringLiteral("0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25")};
    for (const QString& text : texts) {
        const QStringList full = barList(text);
        for (qsizetype max : {1, 2, 3, 5, 24, 100}) {
            SCOPED_TRACE(text.toStdString() + " max " + std::to_string(max));
            const QStringList bounded = barList(text, max);
            // A bound larger than the list adds nothing: "a|b" with a bound of 5 still gives two
            // items.
            EXPECT_EQ(bounded.size(), std::min(full.size(), max));
            // The last item is left out here, as it may hold several items' worth of text; it is
            // compared below.
            for (qsizetype i = 0; i + 1 < bounded.size(); ++i)
                EXPECT_EQ(bounded[i], full[i]);
            // For "||" and a bound of 2 the full list has three empty items; those from index 1
            // on, joined again, give "|". Calling last() also relies on a null text giving one
            // empty item and not an empty list.
            EXPECT_EQ(bounded.last(), QStringList(full.mid(bounded.size() - 1)).join(u'|'));
        }
    }
}

TEST_F(ParamsTest, ToolbarTextOfMillionsOfItems)
{
    // Eight million items: the first 23 take effect exactly as in a short list.
    QString text;
    for (int i = 0; i < 23; ++i)
        text += QStringLiteral("t%1|").arg(i);
    // A long tail of empty items, which must neither change the items before it nor make the
    // request impractically slow.
    text += QString(8'000'000, u'|');
    apply(Request{{"SetToolbarText", text}});
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(window->m_dicTooltips.value(QString::fromLatin1(defaultTooltips()[i].key)), QStringLiteral("t%1").arg(i));
    EXPECT_EQ(g_strPrepareStart, QStringLiteral("t12"));
    EXPECT_EQ(g_strSavePanelMessage, QStringLiteral("t16"));
    // Item 22 is the last one used, and it must come out without the tail. A split bounded at 23
    // would leave all the remaining bars in it; 24 is the smallest bound that gives "t22" alone.
    EXPECT_EQ(window->m_dicTooltips.value(QStringLiteral("extbtn6")), QStringLiteral("t22"));
}

TEST_F(ParamsTest, WatermarkPictureCacheFollowsThePath)
{
    // The pixels are never looked at; the picture only has to be non-null.
    const QImage cached(4, 4, QImage::Format_RGB32);
    apply(json(R"({"SetWatermarkPicturePath":"/a.png"})"));
    EXPECT_EQ(g_pWatermarkPicture->strWatermarkFilepath, QStringLiteral("/a.png"));
    // Put in place by hand, so the test needs no file at this path and can see whether a later
    // request drops the cache.
    g_pWatermarkPicture->pWatermarkImage = cached;
    apply(json(R"({"SetWatermarkPicturePath":"/a.png"})"));
    EXPECT_FALSE(g_pWatermarkPicture->pWatermarkImage.isNull()); // the same path keeps the picture
    // An absent path leaves path and picture alone, unlike SetWatermarkTextValue, whose absence
    // empties the text.
    apply(Request());
    EXPECT_FALSE(g_pWatermarkPicture->pWatermarkImage.isNull()); // absent: unchanged
    apply(json(R"({"SetWatermarkPicturePath":"/b.png"})"));
    // A new path drops the old picture at once, so the watermark of the earlier file cannot be
    // drawn under the new name.
    EXPECT_TRUE(g_pWatermarkPicture->pWatermarkImage.isNull());
    EXPECT_EQ(g_pWatermarkPicture->strWatermarkFilepath, QStringLiteral("/b.png"));
}

// Sends each image source through an extension item and loads it back, then checks how slots and
// hover entries are kept apart.
TEST_F(ParamsTest, HostImagesFromFilesAndData)
{
    const QByteArray png = pngData();
    const QString file = dir.write(QStringLiteral("icon.png"), png);
    // Base64 with characters outside its alphabet strewn in.
    QString noisy = QString::fromLatin1(png.toBase64());
    // Position 10 lies inside a group of four base64 characters, so the decoder has to skip the
    // strays without losing its place.
    noisy.insert(10, QStringLiteral("\n *\t"));
    // `flipped` tells the two kinds of source apart: false for an image read from a file, true for
    // one decoded from data. It is compared only for sources that load.
    struct Case { const char* name; QString source; bool loads; bool flipped; };
    const Case cases[] = {
        {"a file", file, true, false},
        {"base64 data", QString::fromLatin1(png.toBase64()), true, true},
        {"base64 with stray characters", noisy, true, true},
        {"a missing file", dir.path(QStringLiteral("missing.png")), false, false},
        {"a file that is no image", dir.write(QStringLiteral("text.png"), "not an image"), false, false},
        {"broken base64", QStringLiteral("!!!!@@@@"), false, true},
        {"base64 of no image", QString::fromLatin1(QByteArray("plain words").toBase64()), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolImageTable.clear();
        window->setMoreParam(QStringLiteral("4,rectangle|2|0|") + c.source);
        // The last argument selects slot 2, the one the item above was stored in; the middle one
        // asks for the hover entry.
        const ToolImage image = LoadToolImage(QStringLiteral("rectangle"), false, true);
        EXPECT_EQ(!image.isNull(), c.loads);
        if (c.loads) {
            EXPECT_EQ(image.flipped, c.flipped);
            EXPECT_EQ(image.image.size(), QSize(3, 2));
        }
    }

    // The slots and the hover key.
    ToolImageTable.clear();
    window->setMoreParam(QStringLiteral("4,circle|1|1|") + file);
    // The slot 1 item above filled both places, so this one replaces a source that loads with one
    // that does not.
    window->setMoreParam(QStringLiteral("4,circle|2|1|") + dir.path(QStringLiteral("missing.png")));
    EXPECT_FALSE(LoadToolImage(QStringLiteral("circle"), true, false).isNull());
    // A source in slot 2 that fails to load gives no image; slot 1 is not used in its place.
    EXPECT_TRUE(LoadToolImage(QStringLiteral("circle"), true, true).isNull());
    // The hover entry does not stand in for the plain one, which was never stored.
    EXPECT_TRUE(LoadToolImage(QStringLiteral("circle"), false, false).isNull());
    EXPECT_TRUE(LoadToolImage(QStringLiteral("no entry"), false, false).isNull());

    for (const char* key : {"extbtn1", "extbtn2", "extbtn3", "extbtn4", "extbtn5", "extbtn6", "barsplitext"})
        EXPECT_TRUE(IsExtButtonKey(QString::fromLatin1(key))) << key;
    // The number must be 1 to 6, it must be present, and the case of the letters counts.
    for (const char* key : {"extbtn7", "extbtn", "rectangle", "", "EXTBTN1"})
        EXPECT_FALSE(IsExtButtonKey(QString::fromLatin1(key))) << key;
}

// Three passes over fresh windows: null, array and object values must leave the same state as a
// missing key; odd but convertible values must be survived; and a few of those are checked for
// their exact result.
TEST_F(ParamsTest, ValuesOfTheWrongKindCountAsAbsent)
{
    const char* const keys[] = {
        "DataSavePath", "Ex", "BkDrawType", "Pensize", "DrawType", "Transparent", "TrackColor", "EditBorderColor",
        "SetSaveName", "SetToolbarText", "SetMagnifierLogoText", "SetWatermarkPictureTypeEx", "SetWatermarkTextTypeEx",
        "MoreInfo", "more_ext_count", "more_ext0", "SetWatermarkPicturePath", "SetWatermarkTextValue", "DefaultPath",
        "MosaicType", "AutoCaptureFlag", "HideCurrentWindow", "x", "y", "Width", "Height",
    };
    // Ex, x and the extension item have visible effects, so for those keys "absent" differs from
    // "present": without x the position must not be 5, and without Ex the texts are Chinese.
    const Request base = json(R"({"more_ext_count":1,"more_ext0":"4,rectangle|1|0|A","Ex":1,"x":5})");
    const QJsonValue wrongKinds[] = {QJsonValue::Null, QJsonArray{1, "2"}, QJsonObject{{"k", 1}}};
    for (const char* key : keys) {
        // What the request leaves without the key, from the same start.
        SetUp();
        // For a key that is not in the base, such as Pensize, this removes nothing and the
        // reference is simply the base request.
        Request without = base;
        without.remove(QString::fromLatin1(key));
        apply(without);
        const QJsonObject absent = snapshot(*window);
        for (const QJsonValue& v : wrongKinds) {
            SCOPED_TRACE(std::string(key) + " " + QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString());
            // Needed before every value, since absent keys keep what the last request set and a
            // leftover would hide or fake a difference.
            SetUp();
            Request r = base;
            r[QString::fromLatin1(key)] = v;
            apply(r);
            EXPECT_EQ(snapshot(*window), absent);
        }
    }

    // Bools, huge numbers and long texts: no crash, and the int and text
    // rules decide.
    const QString longDigits = QString(100000, u'9');
    const QString longBars = QString(100000, u'|');
    const QJsonValue odd[] = {true, false, 1e300, -1e300, longDigits, QStringLiteral("-") + longDigits, longBars,
                              QString(100000, u',')};
    for (const char* key : keys) {
        for (const QJsonValue& v : odd) {
            SCOPED_TRACE(key);
            SetUp();
            Request r;
            r[QString::fromLatin1(key)] = v;
            apply(r);
            // A token check: what this loop mainly asks is that each request is applied and
            // returns, whatever key the value is given for.
            EXPECT_TRUE(window->myView->captureParam.TrackColor.isValid());
        }
    }

    // Each case starts from a fresh window: ask for its record when checking.
    const auto p = [&]() -> const CaptureParam& { return window->myView->captureParam; };
    // The request is applied first and `check` is called afterwards, reading the window and the
    // globals as they are then.
    struct Spot { Request request; std::function<void()> check; };
    // Numbers beyond int, and digit texts too long for it, end at INT_MAX or INT_MIN by their
    // sign. Index 2147483646 is the last one below a count of INT_MAX; trying every index up to it
    // would take over two billion lookups. For TrackColor, INT_MIN is 0x80000000, whose three low
    // bytes are 0, hence black.
    const Spot spots[] = {
        {Request{{"x", 1e300}, {"y", -1e300}, {"Width", longDigits}, {"Height", QStringLiteral("-") + longDigits}},
         [&] { EXPECT_EQ(QList<int>({p().xPos, p().yPos, p().nWidth, p().nHeight}), QList<int>({INT_MAX, INT_MIN, INT_MAX, INT_MIN})); }},
        {Request{{"Transparent", true}, {"Ex", true}}, [&] {
             // A bool counts as the number 1 or 0 for numeric keys, and so true selects English;
             // for a text key such as SetSaveName it counts as absent.
             EXPECT_EQ(p().Transparent, 1.0f);
             EXPECT_TRUE(g_bEnglish);
         }},
        {Request{{"SetSaveName", true}}, [&] { EXPECT_EQ(p().SetSaveName, defaultSaveName(false)); }},
        {Request{{"SetSaveName", 1e300}}, [&] { EXPECT_EQ(p().SetSaveName, QStringLiteral("1e+300")); }},
        {Request{{"SetToolbarText", longBars}}, [&] {
             // A text of bars alone is a long enough list of empty items, so it clears tooltips
             // and texts instead of bringing the defaults back.
             EXPECT_EQ(window->m_dicTooltips.value(QStringLiteral("extbtn6")), QString());
             EXPECT_EQ(g_strPrepareStart, QString());
         }},
        {Request{{"more_ext_count", 1e300}, {"more_ext7", "4,arrow|1|0|A"}},
         [&] { EXPECT_EQ(ToolImageTable.count("arrow"), 1u); }},
        {Request{{"more_ext_count", INT_MAX}, {"more_ext2147483646", "4,arrow|1|0|A"}},
         [&] { EXPECT_EQ(ToolImageTable.count("arrow"), 1u); }},
        {Request{{"TrackColor", -1e300}}, [&] { EXPECT_EQ(p().TrackColor, QColor(0, 0, 0)); }},
    };
    for (const Spot& s : spots) {
        SetUp();
        apply(s.request);
        s.check();
    }
}

} // namespace zc::test
