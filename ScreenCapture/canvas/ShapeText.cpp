#include "canvas/ShapeText.h"

#include <QAbstractTextDocumentLayout>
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
    painter.translate(rect.x(), context.height() - (rect.y() + rect.height()));
    QAbstractTextDocumentLayout::PaintContext paint;
    paint.palette.setColor(QPalette::Text, text.foregroundColor);
    document.documentLayout()->draw(&painter, paint);
    painter.restore();
}

} // namespace zc
