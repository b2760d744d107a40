#pragma once
// The image button of the toolbar, the colour bar and the preparation
// window. Drawing coordinates are the button's own, origin at its top left
// (a flipped view, as the desktop's buttons are): images marked flipped
// draw upright in it, unmarked ones draw upside down. Source rectangles are
// in the image's points.
//
// Visual states, first match wins: disabled with a disabled icon (only that
// icon), selected (push image, hover icon), hovered (hover image, hover
// icon), normal (normal icon). The fill colour and the caption are drawn in
// every state but the first.
#include "editor/EditorValues.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>

namespace zc {

// An image with the desktop's flipped mark.
struct FlippableImage {
    QImage image;
    bool flipped = false;
    bool isNull() const { return image.isNull(); }
};

class SpecialNSButton : public QAbstractButton {
    Q_OBJECT
public:
    // The button at `frame` inside `parent` (frame in the parent's y-up
    // coordinates, as every editor frame is).
    explicit SpecialNSButton(const QRectF& frame, QWidget* parent = nullptr);

    void setDisabled(bool disabled) { isDisabled = disabled; }
    void setDisableImage(const QImage& image);
    void setForeHoverImage(const QImage& image);
    void setForImage(const QImage& image, const QRectF& srcRct, const QRectF& dstRct);
    void setHoverAndPushImage(const QImage& imgHover, const QImage& imgPush, const QRectF& srcRct,
                              const QRectF& dstRct);
    void setDrawTitle(const QString& title) { drawTitle = title; }
    void setIsNineCorner(bool nine);
    void setIsHover(bool hover);
    void setSelected(bool selected);
    void setBkDrawColor(const QColor& color) { bkColorDraw = color; }
    void setBkColor(const QColor& color) { btnbkColor = color; }
    QColor getBkColor() const { return btnbkColor; }

    // The platform button's bezel flag (no bezel is drawn either way).
    void setBordered(bool bordered);
    bool isBordered() const { return m_bordered; }
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    // The hover area: the bounds at creation (not updated on resize).
    QRectF trackingRect() const { return m_trackingRect; }

    QPainterPath drawCommentPath;
    FlippableImage hoverImage;
    QRectF hoverSrcRect;
    QRectF hoverDstRect;
    FlippableImage pushImage;
    FlippableImage normalImage;
    QRectF normalSrcRect{2, 2, 10, 10};
    QString drawTitle;
    FlippableImage hoverForeImage;
    FlippableImage disableForeImage;
    FlippableImage foreImage;
    QColor bkColorDraw; // invalid: none
    QRectF foreSrcRect;
    QRectF foreDstRect;
    bool isDisabled = false;
    bool isSelected = false;
    bool isHover = false;
    bool needNineCornerDraw = false;
    bool onlySameHeight = true;
    QColor btnbkColor;

    // Draws the button as drawRect would into the painter (device in the
    // button's top-left coordinates).
    void drawRect(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseEntered();
    void mouseExited();

private:
    bool trackingActive() const;
    QRectF m_trackingRect;
    bool m_bordered = true;
    bool m_pointerInside = false;
    int m_tag = 0;
};

// Draws the part `from` of the image (the image's points; from its top left
// when flipped, from its bottom left otherwise) into `to` (top-left device
// coordinates), source over at opacity 1. Nothing for a null image or an
// empty rectangle.
void drawImageInRect(QPainter& painter, const FlippableImage& image, const QRectF& to, const QRectF& from);

} // namespace zc
