/*
 * Paints unwrapped text through a QTextDocument and refits a text shape's rectangles from font
 * metrics. Each drawing call builds its own document, so no layout is kept between calls.
 * Rectangles are y-up while text runs downward, so drawing flips the y coordinate and refitting
 * moves the lower edge, not the top.
 */
#include "canvas/ShapeText.h"

#include "canvas/ShapeGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextOption>

namespace zc {

void setUpTextLayout(QTextDocument& document, const QFont& font)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    document.setTextWidth(-1); // as wide as its longest line
}

void drawTextFromTopLeft(GraphicsContext& context, const AttributedText& text, const QRectF& rect)
{
    if (text.string.isEmpty())
        return;
    QTextDocument document;
    setUpTextLayout(document, text.font);
    document.setPlainText(text.string);

    QPainter& painter = context.painter();
    painter.save();
    // Text is laid out downward from its top left: device orientation, with
    // the y-up top edge of the rectangle as the first line's top.
    painter.resetTransform();
    // In a context 100 high, a rectangle at y 20 and 30 high has its top edge at 50, so the text
    // starts 100 - 50 = 50 down.
    painter.translate(rect.x(), context.height() - (rect.y() + rect.height()));
    QAbstractTextDocumentLayout::PaintContext paint;
    paint.palette.setColor(QPalette::Text, text.foregroundColor);
    document.documentLayout()->draw(&painter, paint);
    painter.restore();
}

QFont textShapeFont(int size)
{
    QFont font(QStringLiteral("Arial"));
    // Qt accepts only pixel sizes above 0.
    font.setPixelSize(std::max(1, size));
    return font;
}

void refitText(DrawShape& shape, int size, qreal extraWidth)
{
    const QFont font = textShapeFont(size);
    shape.m_textString.font = font;
    const QSizeF measured =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e9, 1e9), Qt::TextDontClip, shape.m_textString.string).size();
    const QRectF old = shape.m_textrect;
    const qreal w2 = measured.width(), h2 = measured.height();
    // Growing from 30 to 40 high at y 20 gives y 10; the top stays at 50.
    const qreal y = old.y() - (h2 - old.height());
    shape.m_textrect = QRectF(old.x(), y, w2 + extraWidth, h2);
    shape.m_rect = QRectF(old.x(), y, kUnboundedTextWidth, h2);
}

} // namespace zc
