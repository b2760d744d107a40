// A request applied to the editor: its records, the process-wide texts and
// tooltips in the request's language, and the host's extension items.
#include "editor/CaptureWindow.h"

#include "canvas/BuildSwitches.h"
#include "editor/LaunchValues.h"
#include "editor/ToolTable.h"

#include <QStringTokenizer>

#include <algorithm>
#include <utility>

namespace zc {

namespace {

// Overwrites only the keys in the default table; a tooltip stored under another key, such as one
// for a host button, stays as it was.
void applyDefaultTooltips(QMap<QString, QString>& tooltips, bool english)
{
    for (const DefaultTooltip& t : defaultTooltips())
        tooltips[QString::fromLatin1(t.key)] = QString::fromUtf8(english ? t.english : t.chinese);
}

// The items of SetToolbarText: the default tooltips' keys, then the five
// texts, then the tooltips of the host's buttons.
struct ToolbarTextItems {
    QList<const char*> tooltipKeys;
    QList<const char*> hostKeys;
    // The number of items needed to cover the tooltips and the texts, which is also the index of
    // the first host tooltip. With 20 tooltips, 5 texts and 3 host buttons it is 25, and end() is
    // 28.
    qsizetype textsEnd() const { return tooltipKeys.size() + defaultTexts().size(); }
    qsizetype end() const { return textsEnd() + hostKeys.size(); }
};

const ToolbarTextItems& toolbarTextItems()
{
    // Built on first use and then shared. The lists hold pointers to the keys, not copies, so the
    // key strings must live as long as the process.
    static const ToolbarTextItems items = [] {
        ToolbarTextItems t;
        for (const DefaultTooltip& tip : defaultTooltips())
            t.tooltipKeys.append(tip.key);
        for (const ToolRow& row : toolRows())
            if (row.kind == ToolKind::HostButton)
                t.hostKeys.append(row.key);
        return t;
    }();
    return items;
}

// Each part of the list (tooltips, texts, the host buttons' tooltips) takes
// effect only as far as the list holds it whole. False when the list is too
// short to set the tooltips.
bool applyToolbarText(QMap<QString, QString>& tooltips, const QStringList& items)
{
    const ToolbarTextItems& layout = toolbarTextItems();
    const qsizetype n = items.size();
    // Checked before anything is written, so a list that is too short leaves the map untouched.
    if (n < layout.tooltipKeys.size())
        return false;
    // One index runs through all three parts, so their order here must match the order counted by
    // textsEnd() and end(). With 20 tooltips, 5 texts and 3 host buttons, 22 items set the
    // tooltips alone, 25 add the texts and 28 set everything.
    qsizetype i = 0;
    for (const char* key : layout.tooltipKeys)
        tooltips[QString::fromLatin1(key)] = items[i++];
    if (n >= layout.textsEnd()) {
        // Each entry points at the variable that holds the text, so this changes the texts for the
        // whole process, not just for this window.
        for (const DefaultText& text : defaultTexts())
            *text.value = items[i++];
    }
    if (n >= layout.end()) {
        for (const char* key : layout.hostKeys)
            tooltips[QString::fromLatin1(key)] = items[i++];
    }
    // True also when only the tooltips fitted; the caller then applies neither the default
    // tooltips nor the default texts.
    return true;
}

// Reads the fields by position. The first six are required together: with fewer, the picture's
// settings stay as they were.
void applyPictureTypeEx(WatermarkPictureStr& picture, const QStringList& items)
{
    if (items.size() < 6)
        return;
    picture.nShowType = intOfText(items[0]);
    picture.nMinWidth = intOfText(items[1]);
    picture.nMinHeight = intOfText(items[2]);
    picture.nMaxWidth = intOfText(items[3]);
    picture.nMaxHeight = intOfText(items[4]);
    picture.nShowOffset = intOfText(items[5]);
    // The seventh and eighth items are optional, and an interval that is left out keeps its
    // earlier value.
    if (items.size() >= 7)
        picture.nWidthInterval = intOfText(items[6]);
    if (items.size() >= 8)
        picture.nHeightInterval = intOfText(items[7]);
}

// The only call sits in one branch of an if constexpr in setCaptureParam. Where the build discards
// that branch nothing uses the function, hence the attribute.
[[maybe_unused]] void applyTextTypeEx(WatermarkTextStr& text, const QStringList& items)
{
    if (items.size() < 10)
        return;
    text.nShowType = intOfText(items[0]);
    text.nMinWidth = intOfText(items[1]);
    text.nMinHeight = intOfText(items[2]);
    text.nVerticalInterval = intOfText(items[3]);
    text.nOffset = intOfText(items[4]);
    text.nFontSize = intOfText(items[5]);
    text.nIsBold = intOfText(items[6]);
    text.nTextWidth = intOfText(items[7]);
    text.nTextHeight = intOfText(items[8]);
    // Alpha, red, green, blue, each 0-255.
    const QStringList argb = splitFirst(items[9], u',', 5);
    // Alpha comes first in the text but last in the call: "128,255,0,0" gives red at about half
    // opacity. With fewer than four parts the earlier colour stays.
    if (argb.size() >= 4)
        text.colorText = QColor::fromRgbF(intOfText(argb[1]) / 255.0f, intOfText(argb[2]) / 255.0f,
                                          intOfText(argb[3]) / 255.0f, intOfText(argb[0]) / 255.0f);
    // Both are set before the optional items are read, so a list of ten items gets these values
    // rather than those of an earlier request. The angle is the eleventh item, the interval the
    // twelfth.
    text.nHorizonInterval = 150;
    text.nAngle = -30;
    if (items.size() >= 12)
        text.nHorizonInterval = intOfText(items[11]);
    if (items.size() >= 11)
        text.nAngle = intOfText(items[10]);
}

// The indices i < count for which the request holds a key "more_ext<i>"
// (i in plain decimal), ascending. Going over the request's own keys gives
// the same items as counting up to the count, without walking a count of
// billions.
QList<int> moreExtIndices(const Request& request, int count)
{
    static const QString prefix = QStringLiteral("more_ext");
    QList<int> indices;
    if (count <= 0)
        return indices;
    for (auto it = request.begin(); it != request.end(); ++it) {
        const QString key = it.key();
        if (!key.startsWith(prefix))
            continue;
        const QString digits = key.mid(prefix.size());
        bool ok = false;
        const int i = digits.toInt(&ok);
        // Comparing with the number written back accepts one spelling per index: "more_ext7"
        // passes, "more_ext07" and "more_ext+7" do not. "more_ext_count" shares the prefix but
        // fails the conversion.
        if (ok && i >= 0 && i < count && digits == QString::number(i))
            indices.append(i);
    }
    // Ordered by number, since text order would put "more_ext10" before "more_ext2", and the items
    // are applied in sequence, with later ones able to override earlier ones.
    std::sort(indices.begin(), indices.end());
    return indices;
}

} // namespace

// Applies the request in a fixed order: tool visibility and language first, then the texts and
// extension items, then defaults for what was not given. Most numeric fields keep their earlier
// value when their key is absent, so a window that serves several requests carries them over.
void CaptureWindow::setCaptureParam(const Request& request)
{
    CaptureParam& param = myView->captureParam;
    const auto text = [&](const char* key) { return requestText(request, QString::fromLatin1(key)); };
    const auto number = [&](const char* key) { return requestIntValue(request, QString::fromLatin1(key)); };
    // Writes the field only when the request yields a number for the key.
    const auto setInt = [&](const char* key, int& field) {
        if (const std::optional<int> v = number(key))
            field = *v;
    };

    // The path is read for one-shot mode, where NoticeCaptureResult writes the result file to it.
    // A request without the key clears it, and then no file is written.
    if (!g_bServerMode)
        m_savePath = text("DataSavePath").value_or(QString());
    // Must come before the setMoreParam calls below, which may switch some of these tools off
    // again; run later, this loop would undo that.
    for (const ToolRow& row : toolRows())
        if (row.visibility == Visibility::ShownByRequest)
            SetToolEnabled(QString::fromLatin1(row.key), 1);
    // Reset first so that an earlier English request does not decide the language of this one. It
    // has to be settled before the defaults further down are chosen.
    g_bEnglish = false;
    if (number("Ex") == 1)
        g_bEnglish = true;
    if (const std::optional<int> v = number("BkDrawType"))
        myView->setBackDrawType(*v);
    setInt("Pensize", param.Pensize);
    setInt("DrawType", param.DrawType);
    if (const std::optional<int> v = number("Transparent"))
        param.Transparent = float(*v);
    if (const std::optional<int> v = number("TrackColor"))
        param.TrackColor = int2NSColor(*v);
    if (const std::optional<int> v = number("EditBorderColor"))
        param.EditBorderColor = int2NSColor(*v);
    const std::optional<QString> saveName = text("SetSaveName");
    if (saveName)
        param.SetSaveName = *saveName;
    const std::optional<QString> toolbarText = text("SetToolbarText");
    if (toolbarText)
        param.SetToolbarText = *toolbarText;
    const std::optional<QString> logoText = text("SetMagnifierLogoText");
    if (logoText)
        param.SetMagnifierLogoText = *logoText;
    if constexpr (!switches::isEnableWatermark) {
        if (const std::optional<QString> v = text("SetWatermarkPictureTypeEx"))
            applyPictureTypeEx(*g_pWatermarkPicture, barList(*v, 9));
    } else {
        if (const std::optional<QString> v = text("SetWatermarkTextTypeEx"))
            applyTextTypeEx(*g_pWatermarkText, barList(*v, 13));
    }
    // False both when the request has no such text and when the list is too short for the
    // tooltips; either way the defaults are applied below.
    const bool tooltipsSet = toolbarText && applyToolbarText(m_dicTooltips, barList(*toolbarText, toolbarTextItems().end() + 1));
    const std::optional<QString> moreInfo = text("MoreInfo");
    if (moreInfo)
        setMoreParam(*moreInfo);
    // These items follow MoreInfo, so where both touch the same tool or image the numbered item
    // wins.
    if (const std::optional<int> count = number("more_ext_count")) {
        for (int i : moreExtIndices(request, *count)) {
            if (const std::optional<QString> item = requestText(request, QStringLiteral("more_ext%1").arg(i)))
                setMoreParam(*item);
        }
    }
    if (const std::optional<QString> path = text("SetWatermarkPicturePath")) {
        // A new path drops the picture loaded for the old one. With the same path the loaded
        // picture is kept and need not be read again.
        if (*path != g_pWatermarkPicture->strWatermarkFilepath) {
            g_pWatermarkPicture->pWatermarkImage = QImage();
            g_pWatermarkPicture->strWatermarkFilepath = *path;
        }
    }
    g_pWatermarkText->strText = QStringLiteral("");
    if (const std::optional<QString> v = text("SetWatermarkTextValue"))
        g_pWatermarkText->strText = *v;
    if (!logoText)
        param.SetMagnifierLogoText = defaultMagnifierLogoText(g_bEnglish);
    if (!saveName)
        param.SetSaveName = defaultSaveName(g_bEnglish);
    // Texts and tooltips fall back together, in the language chosen above.
    if (!tooltipsSet) {
        applyDefaultTexts(g_bEnglish);
        applyDefaultTooltips(m_dicTooltips, g_bEnglish);
    }
    if (moreInfo)
        param.MoreInfo = *moreInfo;
    if (const std::optional<QString> v = text("DefaultPath"))
        param.strDefaultPath = *v;
    setInt("MosaicType", param.nMosaicType);
    setInt("AutoCaptureFlag", param.autoCaptureFlag);
    setInt("HideCurrentWindow", param.hideCurrentWindow);
    setInt("x", param.xPos);
    setInt("y", param.yPos);
    setInt("Width", param.nWidth);
    setInt("Height", param.nHeight);
}

// Handles one item of the form type, comma, data, where the data is a list parted by bars. Type 4
// names a button image, type 2 switches tools off and type 3 switches extension buttons on; other
// types have no effect. For example, "2,a|b" switches off a and b.
void CaptureWindow::setMoreParam(const QString& item)
{
    const QStringList parts = splitFirst(item, u',', 3);
    if (parts.size() < 2)
        return;
    const int type = intOfText(parts[0]);
    if (type == 4) {
        // Key, source slot, hover, source; a shorter list names no image.
        const QStringList list = barList(parts[1], 5);
        if (list.size() < 4)
            return;
        const QString& key = list[0];
        const int slot = intOfText(list[1]);
        const int hover = intOfText(list[2]);
        const QString& source = list[3];
        // An image for a tool that is off is dropped, so an item that switches an extension button
        // on has to be applied before the item that gives its image.
        if (!IsToolEnabled(key))
            return;
        // Normal and hover images share one table; the suffix keeps their entries apart.
        const QString imageKey = hover == 1 ? key + QStringLiteral("_hov") : key;
        const std::string k = imageKey.toUtf8().toStdString();
        const auto it = ToolImageTable.find(k);
        if (it == ToolImageTable.end())
            ToolImageTable.emplace(k, ToolImageSources{source, source});
        else if (slot == 1)
            it->second.first = source;
        else
            it->second.second = source;
        return;
    }
    if constexpr (switches::isEnableExtBtns) {
        // Every item is taken, one at a time: a list of millions of items
        // is never held as a list.
        if (type == 2) {
            for (const QStringView key : QStringTokenizer(parts[1], u'|'))
                SetToolEnabled(key.toString(), 0);
        } else if (type == 3) {
            for (const QStringView key : QStringTokenizer(parts[1], u'|')) {
                const QString k = key.toString();
                // Switching on is limited to extension keys, while type 2 above switches off
                // whatever key it is given.
                if (IsExtButtonKey(k))
                    SetToolEnabled(k, 1);
            }
        }
    }
}

} // namespace zc
