#include "editor/EditorValues.h"

#include "canvas/ProductSites.h"
#include "canvas/Records.h"
#include "editor/ToolTable.h"

namespace zc {

QByteArray g_strCaptureContent;
bool g_bScreenRecordPermitted = false;
QImage g_pScreenImage;
// These zeros are replaced before main by startEditorValues; a start value is changed there, not
// here.
int g_nLastMouseX = 0;
int g_nLastMouseY = 0;
int g_nToolbarWidth = 0;
int g_nToolbarHeight = 0;
int g_nColorbarWidth = 0;
int g_nColorbarHeight = 0;
bool g_bEnglish = false;
QString g_strPrepareStart;
QString g_strPrepareTitle;
QString g_strPrepareHint1;
QString g_strPrepareHint2;
QString g_strSavePanelMessage;

const QStringList g_toolKeys = [] {
    QStringList keys;
    for (const ToolRow& row : toolRows())
        keys << QString::fromLatin1(row.key);
    return keys;
}();

std::map<std::string, int> ToolVisibilityMap;
std::unique_ptr<TitleAttributes> g_dicTitleAttributes;
std::map<std::string, ToolImageSources> ToolImageTable;

const QList<DefaultText>& defaultTexts()
{
    // Built once, so the host names in the title are those of the first call.
    static const QList<DefaultText> texts = {
        {&g_strPrepareStart, QStringLiteral("开始截图"), QStringLiteral("Start Capture")},
        {&g_strPrepareTitle, QStringLiteral("Zavelo截图[") + productHost() + u']',
         QStringLiteral("Morvane[") + productHostEnglish() + u']'},
        {&g_strPrepareHint1, QStringLiteral("请先调整窗口将需要截图的区域显示出来，"),
         QStringLiteral("Please adjust the window to show the area,")},
        {&g_strPrepareHint2, QStringLiteral("再点击截图按钮开始截图..."),
         QStringLiteral("then click the button to start capture...")},
        {&g_strSavePanelMessage, QStringLiteral("请选择要保存到的目录"),
         QStringLiteral("Please select the directory to save to")},
    };
    return texts;
}

// Replaces all the current default texts but leaves g_bEnglish alone; the flag has to be set
// separately.
void applyDefaultTexts(bool english)
{
    for (const DefaultText& t : defaultTexts())
        *t.value = english ? t.english : t.chinese;
}

AlertSpec saveFailedAlert(const QString& path, const QString& reason, bool english)
{
    AlertSpec alert;
    alert.firstButton = english ? QStringLiteral("OK") : QStringLiteral("确定");
    alert.messageText = english ? QStringLiteral("The picture was not saved") : QStringLiteral("图片未能保存");
    alert.informativeText = path + u'\n' + reason; // the reason is the system's own words
    return alert;
}

namespace {

// The values of this file only: the others may not be made yet while the
// program starts.
void startEditorValues()
{
    g_strCaptureContent = QByteArray();
    g_bScreenRecordPermitted = false;
    g_pScreenImage = QImage();
    // Far from any screen: the timer's first look always counts as a move.
    g_nLastMouseX = -1000000;
    g_nLastMouseY = -1000000;
    // The region release gives the flat layout's sizes before the bars are
    // built; these are the values before any release.
    g_nToolbarWidth = 427;
    g_nToolbarHeight = 32;
    g_nColorbarWidth = 370;
    g_nColorbarHeight = 41;
    g_dicTitleAttributes.reset();
    g_bEnglish = false;
    applyDefaultTexts(false);
    // With no entries IsToolEnabled is false for every key, until setToolVisibilityDefaults or
    // SetToolEnabled fills the map again.
    ToolVisibilityMap.clear();
    ToolImageTable.clear();
}

// The start values are in place before main runs.
[[maybe_unused]] const bool kStarted = (startEditorValues(), true);

} // namespace

void resetEditorValues()
{
    resetLaunchValues();
    startEditorValues();
    // Not part of startEditorValues, because they are defined in another source file.
    g_pWatermarkPicture.reset();
    g_pWatermarkText.reset();
}

} // namespace zc
