// The standard and the dark-grey layouts of the toolbar and the colour bar:
// the same fields, keys, actions and placement as the flat layout, with
// their own geometry, images and colours and a palette of sixteen colours.
// The build asks for the flat layout; these stay behind their switches.
#include "editor/CaptureWindow.h"

#include "canvas/BuildSwitches.h"
#include "editor/AltBarsLayout.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/NamedImages.h"
#include "platform/ViewFrames.h"

#include <QLabel>
#include <QPainter>

namespace zc {

namespace {

// A bar with square corners, its colour, and in the standard layout a
// one-point border.
class AltBarView : public QWidget {
public:
    // The background and border choice are fixed at construction; the bar has no way to change
    // them afterwards, so a new colour needs a new bar.
    AltBarView(const QRectF& frame, const QColor& background, bool border, QWidget* parent)
        : QWidget(parent), m_background(background), m_border(border)
    {
        setViewFrame(this, frame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        if (m_border) {
            painter.setPen(QPen(kAltStandardBorder, 1.0));
            // A one-wide pen is centred on its path, so the rectangle is pulled in by half a unit.
            // On a bar 100 wide the left stroke then covers 0 to 1 and the right one 99 to 100;
            // without the inset half of each stroke would fall outside the widget and be clipped.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    QColor m_background;
    bool m_border;
};

// The order matters: buildAltBars picks the selected entry by its position counted from 0, so
// inserting or moving a size means adjusting the indices passed to selectItemAtIndex.
const char* const kTextSizes[] = {"12pt ", "12pt  ", "14pt", "16pt", "18pt", "20pt", "24pt", "30pt", "36pt", "48pt"};

} // namespace

// The point has no effect on either path: the standard layout never reads it and the dark-grey one
// ignores its parameter.
void CaptureWindow::initToolbar(const QPointF& point)
{
    if (switches::m_isForOldBlack) {
        initToolbarOldBlack(point);
        return;
    }
    buildAltBars(AltLayout::Standard);
}

void CaptureWindow::initToolbarOldBlack(const QPointF& /*point*/)
{
    buildAltBars(AltLayout::DarkGrey);
}

// Builds both bars as children of the window: first the toolbar from a computed list of elements,
// then the colour bar from fixed frames. The toolbar's hover and push backgrounds are reused for
// the pen buttons, so they must be loaded before either set is made.
void CaptureWindow::buildAltBars(AltLayout layout)
{
    // The bars are built once. A second call returns here and keeps the first layout, even when it
    // asks for the other one.
    if (toolGroundView)
        return;
    const bool standard = layout == AltLayout::Standard;
    // Without a view, or with a scale that is zero or negative, images are looked up at scale 1.
    const qreal scale = myView && myView->m_screenScale > 0 ? myView->m_screenScale : 1.0;
    const auto image = [scale](const QString& name) { return name.isEmpty() ? QImage() : imageNamed(name, scale); };
    // Transparent runs from 0 to 255 and becomes an opacity from 0 to 1: 128 gives about 0.5.
    // Without a view the bars are opaque.
    const float alpha = myView ? myView->captureParam.Transparent / 255.0f : 1.0f;
    const QColor barColor = altBarColor(layout, alpha);
    m_altLayout = standard ? 1 : 2;

    buildTextBox(QSizeF(25, 25));

    // The toolbar.
    auto* toolbar = new AltBarView(QRectF(0, 0, g_nToolbarWidth, g_nToolbarHeight), barColor, standard, this);
    toolGroundView = toolbar;
    // The enabled tools are asked for at this point, and the guard above prevents a second build,
    // so the tools have to be switched on or off before the bars are made.
    const AltToolbarLayout placed = layoutAltToolbar(layout, [](const QString& key) { return IsToolEnabled(key); });
    // The dark-grey layout uses one picture for both hover and push; the standard one has a
    // picture for each.
    const QImage hoverBackground = image(standard ? QStringLiteral("btn_hover") : QStringLiteral("btn_hot"));
    const QImage pushBackground = image(standard ? QStringLiteral("btn_push") : QStringLiteral("btn_hot"));
    const QRectF backgroundSrc(0, 0, 22, 22);
    for (const AltToolbarElement& e : placed.elements) {
        auto* button = new SpecialNSButton(e.frame, toolbar);
        // A separator is a disabled button that only carries its picture, so it takes no clicks
        // and needs no hover, push or disabled image.
        if (e.separator) {
            button->setForImage(image(e.fore.name), e.fore.src, e.fore.dst);
            button->setBordered(false);
            button->setEnabled(false);
        } else {
            // An extension item's picture is found by its key through LoadToolImage, whose second
            // argument selects the hover variant; the other items name their picture in the
            // layout.
            const QImage fore = e.extension ? LoadToolImage(e.key, false, true).image : image(e.fore.name);
            button->setForImage(fore, e.fore.src, e.fore.dst);
            if (!standard)
                button->setForeHoverImage(e.extension ? LoadToolImage(e.key, true, true).image : image(e.hoverFore));
            button->setHoverAndPushImage(hoverBackground, pushBackground, backgroundSrc, e.backgroundDst);
            if (!e.disabledImage.isEmpty())
                button->setDisableImage(image(e.disabledImage));
            if (e.nineCorner)
                button->setIsNineCorner(true);
            if (e.extension)
                button->setBordered(false);
        }
        // This has to come before the comparison below: the button was created in this pass, so
        // undoButton can only equal it once the wiring has stored it.
        wireToolbarButton(e.key, button);
        if (button == undoButton && !standard)
            setUndoState();
    }
    // The bar was created with the width held before placing. The shared width now takes the
    // placed one, and the frame is set again to match it.
    g_nToolbarWidth = placed.width;
    setViewFrame(toolbar, QRectF(0, 0, g_nToolbarWidth, g_nToolbarHeight));

    // The size label at the toolbar's right end, visible while "rectsize" is.
    textSizeShow = new QLabel(toolbar);
    setViewFrame(textSizeShow, placed.sizeLabel);
    textSizeShow->setText(QStringLiteral("365 x 220"));
    QFont labelFont(QStringLiteral("Arial"));
    // A size in pixels keeps the text height independent of the screen's dots per inch.
    labelFont.setPixelSize(12);
    textSizeShow->setFont(labelFont);
    QPalette labelPalette = textSizeShow->palette();
    labelPalette.setColor(QPalette::WindowText, standard ? QColor(56, 88, 130) : QColor(Qt::white));
    textSizeShow->setPalette(labelPalette);
    textSizeShow->setVisible(placed.sizeLabelShown);

    // The colour bar.
    auto* colorbar = new AltBarView(QRectF(0, 0, g_nColorbarWidth, g_nColorbarHeight), barColor, standard, this);
    colorGroundView = colorbar;
    // Makes one pen-size button. An empty hover name leaves the button without a separate hover
    // picture, which is what the standard layout passes.
    const auto penButton = [&](const QRectF& frame, const AltImage& fore, const QString& hoverFore,
                               void (CaptureWindow::*action)()) {
        auto* b = new SpecialNSButton(frame, colorbar);
        b->setForImage(image(fore.name), fore.src, fore.dst);
        if (!hoverFore.isEmpty())
            b->setForeHoverImage(image(hoverFore));
        b->setHoverAndPushImage(hoverBackground, pushBackground, backgroundSrc, QRectF(0, 0, 22, 22));
        b->setBordered(false);
        // The action is captured by value because the click comes long after this call has
        // returned, when the lambda's own parameters no longer exist.
        connect(b, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };
    if (standard) {
        // The small dot is the middle 2 by 2 of the 10 by 10 picture, cut at (10 - 2) / 2 = 4 and
        // drawn at (22 - 2) / 2 = 10, so it sits in the centre of its button. The buttons start 26
        // apart: 22 wide with a gap of 4.
        littleButton = penButton(QRectF(5, 9, 22, 22), {QStringLiteral("pointmiddlestd"), {4, 4, 2, 2}, {10, 10, 2, 2}},
                                 QString(), &CaptureWindow::onLittle);
        midButton = penButton(QRectF(31, 9, 22, 22), {QStringLiteral("pointmiddlestd"), {0, 0, 10, 10}, {6, 6, 10, 10}},
                              QString(), &CaptureWindow::onMid);
        bigButton = penButton(QRectF(57, 9, 22, 22), {QStringLiteral("pointstd"), {0, 0, 15, 15}, {4, 4, 15, 15}},
                              QString(), &CaptureWindow::onBig);
    } else {
        // Here the small dot has a picture of its own, 6 by 6, centred at (22 - 6) / 2 = 8.
        littleButton = penButton(QRectF(5, 9, 22, 22), {QStringLiteral("pointsmall"), {0, 0, 6, 6}, {8, 8, 6, 6}},
                                 QStringLiteral("pointsmall_h"), &CaptureWindow::onLittle);
        midButton = penButton(QRectF(31, 9, 22, 22), {QStringLiteral("pointmiddle"), {0, 0, 10, 10}, {6, 6, 10, 10}},
                              QStringLiteral("pointmiddle_h"), &CaptureWindow::onMid);
        bigButton = penButton(QRectF(57, 9, 22, 22), {QStringLiteral("point_big"), {0, 0, 14, 14}, {4, 4, 14, 14}},
                              QStringLiteral("point_big_h"), &CaptureWindow::onBig);
    }

    // The text picture and the size list span 5 to 77, the same stretch as the pen buttons at 5 to
    // 79, so the two sets would overlap if shown together.
    txtView = new SpecialNSButton(QRectF(5, 10, 18, 18), colorbar);
    if (standard)
        txtView->setForImage(image(QStringLiteral("Textstd")), QRectF(0, 0, 18, 18), QRectF(0, 0, 18, 18));
    else
        txtView->setForImage(image(QStringLiteral("Text")), QRectF(0, 0, 16, 16), QRectF(0, 0, 16, 16));
    txtView->setEnabled(false);
    txtView->setBordered(false);

    txtSizeButton = new NSMyPopUpButton(QRectF(27, 9, 50, 22), true, colorbar);
    for (const char* size : kTextSizes)
        txtSizeButton->addItemWithTitle(QString::fromLatin1(size));
    if (standard) {
        txtSizeButton->setTitle(QStringLiteral("16pt"));
        txtSizeButton->setLayerBackground(QColor(Qt::white), 1);
        txtSizeButton->setLayerBorder(QColor(199, 199, 199, 204), 1);
        txtSizeButton->selectItemAtIndex(1);
    } else {
        txtSizeButton->setLayerBackground(QColor(60, 60, 60, 128), 3);
        txtSizeButton->selectItemAtIndex(4);
        txtSizeButton->setNeedCustomDraw(true);
        txtSizeButton->setTitle(QStringLiteral("16pt"));
    }
    connect(txtSizeButton, &NSMyPopUpButton::activated, this, [this](NSMyPopUpButton* p) { handlePopBtn(p); });

    // The frame fills the gap from 77 to the current colour at 91. The standard line is drawn at
    // 77 + 7 = 84; the dark-grey one covers 83 to 85, a 2 by 2 picture stretched to a height of
    // 18.
    splitLine2 = new SpecialNSButton(QRectF(77, 9, 14, 23), colorbar);
    if (standard)
        splitLine2->setForImage(image(QStringLiteral("splitstd")), QRectF(0, 0, 1, 22), QRectF(7, 4, 1, 18));
    else
        splitLine2->setForImage(image(QStringLiteral("split")), QRectF(0, 0, 2, 2), QRectF(6, 2, 2, 18));
    splitLine2->setBordered(false);
    splitLine2->setEnabled(false);
    shortStartPos = kAltShortStartPos;

    currentColorView = new NSColorButton(standard ? QRectF(91, 5, 29, 29) : QRectF(91, 7, 28, 28), colorbar);
    currentColorView->setBkColor(QColor(255, 0, 0));
    // Disabled because it only displays the colour in use; the swatches below are what the user
    // clicks.
    currentColorView->setEnabled(false);

    colorArrAlt.clear();
    for (const AltSwatch& s : altSwatches(layout)) {
        auto* swatch = new NSColorButton(s.frame, colorbar);
        swatch->setProperty("tag", s.tag);
        swatch->setText(QString());
        swatch->setBkColor(s.color);
        // The handler receives the button itself, so the tag and the background colour set above
        // are within its reach.
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { onChangeColor(swatch); });
        colorArrAlt.append(swatch);
    }

    logoBtn = new SpecialNSButton(QRectF(278, 1, 80, 40), colorbar);
    logoBtn->setForImage(image(QStringLiteral("logo")), QRectF(0, 0, 80, 40), QRectF(0, 0, 80, 40));
    logoBtn->setBordered(false);
    logoBtn->setEnabled(false);
    fullStartPos = kAltFullStartPos;

    passPointerMoves();
    // Runs the action wired to the middle pen button. It stands last so that the buttons and
    // swatches exist by then.
    onMid();
}

} // namespace zc
