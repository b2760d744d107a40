#pragma once
// The editor's process-wide values. All of them are defined in
// EditorValues.cpp with their start values; resetEditorValues() puts every
// one back (the launch values of LaunchValues.h too).
#include "editor/LaunchValues.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace zc {

// Base64 JPEG data of the last finished or saved region (ASCII text; kept
// as bytes, as only the command server's reply turns it into a string).
extern QByteArray g_strCaptureContent;
extern bool g_bScreenRecordPermitted;
// The screenshot of the current grab.
extern QImage g_pScreenImage;
// The pointer position the timer saw last, truncated to ints.
extern int g_nLastMouseX;
extern int g_nLastMouseY;
// Sizes of the toolbar and the colour bar in points; set when a region is
// accepted.
extern int g_nToolbarWidth;
extern int g_nToolbarHeight;
extern int g_nColorbarWidth;
extern int g_nColorbarHeight;

// The request parameters' process-wide texts and language (English while
// g_bEnglish is set; Chinese at start).
extern bool g_bEnglish;
extern QString g_strPrepareStart;     // start button of the preparation window
extern QString g_strPrepareTitle;     // title line of the preparation window
extern QString g_strPrepareHint1;
extern QString g_strPrepareHint2;
extern QString g_strSavePanelMessage; // message of the save panel

// The 22 tool keys, the names of the toolbar elements, in the order of the
// tool table (editor/ToolTable.h).
extern const QStringList g_toolKeys;

// Tool key (UTF-8) to visibility; 1 is shown, anything else or no entry is
// not shown.
extern std::map<std::string, int> ToolVisibilityMap;

// The text attributes of every button caption, made by the first image
// button of the process and kept until it ends; none before.
struct TitleAttributes {
    QFont font;
    QColor color;
};
extern std::unique_ptr<TitleAttributes> g_dicTitleAttributes;

// Host images of the toolbar elements: image key (a tool key, with "_hov"
// for the hover image) to two sources; a source holding ".png" is a file
// path, any other is base64 image data.
struct ToolImageSources {
    QString first;
    QString second;
};
extern std::map<std::string, ToolImageSources> ToolImageTable;

// The default texts, in the order of items 12 to 16 of SetToolbarText.
struct DefaultText {
    QString* value;
    QString chinese;
    QString english;
};
const QList<DefaultText>& defaultTexts();
// Every default text in the language.
void applyDefaultTexts(bool english);

// The alert of a save that wrote nothing: the path and the reason, with one
// button, in the language.
AlertSpec saveFailedAlert(const QString& path, const QString& reason, bool english);

// Every value above and in LaunchValues.h back at its start value; the
// watermark settings are dropped (a capture window makes new ones).
void resetEditorValues();

} // namespace zc
