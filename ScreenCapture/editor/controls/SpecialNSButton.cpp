/*
 * Draws an image button in layers and follows the pointer to choose its state. The setters store
 * images, rectangles and flags, some also asking for a repaint; drawRect then paints fill, state
 * background, icon and caption in that order, passing images through drawImageInRect. Hover comes
 * from testing the pointer against a rectangle fixed at construction, and m_pointerInside keeps
 * the last answer so that a move acts only on a crossing. The caption's font and colour are shared
 * between buttons.
 */
#include "editor/controls/SpecialNSButton.h"

#include "canvas/BuildSwitches.h"
#include "platform/ViewFrames.h"

#include <QEnterEvent>
#include <QPainter>

namespace zc {

void drawImageInRect(QPainter& painter, const FlippableImage& image, const QRectF& to, const QRectF& from)
{
    if (image.isNull() || to.isEmpty() || from.isEmpty())
        return;
    // Rectangles come in points and are scaled to pixels. With a ratio of 2, an image 32 pixels
    // high is 16 points; an unmarked source at y 2 and 10 high then has its top at 16 - 2 - 10 = 4
    // points, which is pixel 8.
    const qreal s = image.image.devicePixelRatio();
    const qreal heightPoints = image.image.height() / s;
    // Pixels of the source, counted from the image's top left.
    const qreal top = image.flipped ? from.y() : heightPoints - from.y() - from.height();
    const QRectF source(from.x() * s, top * s, from.width() * s, from.height() * s);
    // Callers draw several slices with one painter, so the mirroring below must not outlast this
    // call.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.flipped) {
        // An unmarked image keeps its bottom-left origin: upside down here.
        painter.translate(0, to.top() + to.bottom());
        painter.scale(1, -1);
    }
    painter.drawImage(to, image.image, source);
    painter.restore();
}

SpecialNSButton::SpecialNSButton(const QRectF& frame, QWidget* parent) : QAbstractButton(parent)
{
    setViewFrame(this, frame);
    drawCommentPath = QPainterPath();
    // Made once and then reused, so the font and colour settle with the first button built.
    if (!g_dicTitleAttributes) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        g_dicTitleAttributes =
            std::make_unique<TitleAttributes>(
            TitleAttributes{font, switches::m_isForOldBlack ? QColor(Qt::white) : QColor(56, 88, 130)});
    }
    setText(QString());
    // Clicks act without taking the keyboard from the text box.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt reports moves only while a mouse button is held, and mouseMoveEvent
    // would miss the pointer crossing the edge of the hover area.
    setMouseTracking(true);
    m_trackingRect = QRectF(0, 0, frame.width(), frame.height());
}

void SpecialNSButton::setDisableImage(const QImage& image) { disableForeImage = {image, true}; }
void SpecialNSButton::setForeHoverImage(const QImage& image) { hoverForeImage = {image, true}; }

// Both rectangles also place the hover and disabled icons, so images given for those must suit the
// same source area.
void SpecialNSButton::setForImage(const QImage& image, const QRectF& srcRct, const QRectF& dstRct)
{
    foreImage = {image, true};
    foreSrcRect = srcRct;
    foreDstRect = dstRct;
}

void SpecialNSButton::setHoverAndPushImage(const QImage& imgHover, const QImage& imgPush, const QRectF& srcRct,
                                           const QRectF& dstRct)
{
    // Both backgrounds are left unmarked, so they draw upside down with their source counted from
    // the bottom; they share one pair of rectangles.
    hoverImage = {imgHover, false};
    pushImage = {imgPush, false};
    hoverSrcRect = srcRct;
    hoverDstRect = dstRct;
}

void SpecialNSButton::setIsNineCorner(bool nine)
{
    needNineCornerDraw = nine;
    update();
}

void SpecialNSButton::setIsHover(bool hover)
{
    isHover = hover;
    update();
}

void SpecialNSButton::setSelected(bool selected)
{
    isSelected = selected;
    update();
}

void SpecialNSButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void SpecialNSButton::drawRect(QPainter& painter)
{
    const QRectF bounds = rect();
    // The platform button draws nothing of its own here: the title is empty
    // and the bezel of a 16-point button would only be covered.
    if (isDisabled && !disableForeImage.isNull()) {
        // Borrows the normal icon's rectangles. A disabled button that has no such icon falls
        // through and is drawn by its other states.
        drawImageInRect(painter, disableForeImage, foreDstRect, foreSrcRect);
        return;
    }

    if (bkColorDraw.isValid()) {
        drawCommentPath = QPainterPath();
        drawCommentPath.addRect(bounds);
        painter.fillPath(drawCommentPath, bkColorDraw);
    }

    // Selection wins even when there is no push image: a selected and hovered button then gets no
    // background instead of the hover one.
    const FlippableImage* background = isSelected ? &pushImage : isHover ? &hoverImage : nullptr;
    if (background && !background->isNull()) {
        if (!needNineCornerDraw) {
            drawImageInRect(painter, *background, hoverDstRect, hoverSrcRect);
        } else if (onlySameHeight) {
            // Three slices with 6-point caps, counted from the button's origin.
            const qreal dW = hoverDstRect.width(), dH = hoverDstRect.height();
            const qreal sW = hoverSrcRect.width(), sH = hoverSrcRect.height();
            // Only the sizes of the two hover rectangles count here, not their positions. For a
            // target 40 wide and a source 20 wide, the caps cover 0 to 6 and 34 to 40, and 8
            // points of source stretch over the 28 between. At a width of 12 or less the middle is
            // empty and is skipped.
            drawImageInRect(painter, *background, QRectF(0, 0, 6, dH), QRectF(0, 0, 6, sH));
            drawImageInRect(painter, *background, QRectF(dW - 6, 0, 6, dH), QRectF(sW - 6, 0, 6, sH));
            drawImageInRect(painter, *background, QRectF(6, 0, dW - 12, dH), QRectF(6, 0, sW - 12, sH));
        } else {
            // A one-point border around a stretched interior.
            const qreal dW = hoverDstRect.width(), dH = hoverDstRect.height();
            const qreal sW = hoverSrcRect.width(), sH = hoverSrcRect.height();
            drawImageInRect(painter, *background, QRectF(0, 0, 1, dH), QRectF(0, 0, 1, sH));
            // Source y 0 is the bottom row of an unmarked image and lands on the button's top
            // line, so the slices agree with the picture drawn whole, upside down.
            drawImageInRect(painter, *background, QRectF(0, 0, dW, 1), QRectF(0, 0, sW, 1));
            drawImageInRect(painter, *background, QRectF(dW - 1, 0, 1, dH), QRectF(sW - 1, 0, 1, sH));
            drawImageInRect(painter, *background, QRectF(0, dH - 1, dW, 1), QRectF(0, sH - 1, sW, 1));
            drawImageInRect(painter, *background, QRectF(1, 1, dW - 2, dH - 2), QRectF(1, 1, sW - 2, sH - 2));
        }
    }

    const FlippableImage& icon =
        (!hoverForeImage.isNull() && (isHover || isSelected)) ? hoverForeImage : foreImage;
    drawImageInRect(painter, icon, foreDstRect, foreSrcRect);

    if (!drawTitle.isEmpty() && g_dicTitleAttributes) {
        painter.save();
        painter.setFont(g_dicTitleAttributes->font);
        painter.setPen(g_dicTitleAttributes->color);
        // Counts from the icon's width, not its right edge: an icon 16 wide puts the caption at
        // 21, or at 26 with the switch on. The width is held at 0 when the button is narrower than
        // that.
        const qreal x = foreDstRect.width() + (switches::m_isForOldBlack ? 10 : 5);
        painter.drawText(QRectF(x, 0, qMax<qreal>(0, width() - x), height()), Qt::AlignLeft | Qt::AlignTop,
                         drawTitle);
        painter.restore();
    }
}

void SpecialNSButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRect(painter);
}

bool SpecialNSButton::trackingActive() const
{
    // Enter and leave arrive only while the window has the keyboard.
    return window() && window()->isActiveWindow();
}

void SpecialNSButton::mouseEntered()
{
    isHover = true;
    update();
}

void SpecialNSButton::mouseExited()
{
    isHover = false;
    update();
}

void SpecialNSButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    const bool inside = m_trackingRect.contains(event->position());
    if (inside && !m_pointerInside && trackingActive())
        mouseEntered();
    // Recorded even when the window is inactive, so the flag tells where the pointer is and not
    // whether the button is lit.
    m_pointerInside = inside;
}

void SpecialNSButton::mouseMoveEvent(QMouseEvent* event)
{
    // The hover area keeps the bounds the button was made with.
    const bool inside = m_trackingRect.contains(event->position());
    if (inside != m_pointerInside && trackingActive()) {
        if (inside)
            mouseEntered();
        else
            mouseExited();
    }
    // Has to follow the comparison above, which needs the previous answer to notice a crossing.
    m_pointerInside = inside;
    QAbstractButton::mouseMoveEvent(event);
}

void SpecialNSButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // If the pointer had already left the hover area inside the widget, mouseMoveEvent has dealt
    // with the exit and nothing is repeated.
    if (m_pointerInside && trackingActive())
        mouseExited();
    m_pointerInside = false;
}

} // namespace zc
