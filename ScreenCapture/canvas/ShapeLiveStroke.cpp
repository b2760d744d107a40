#include "canvas/ShapeLiveStroke.h"

namespace zc {

void LiveStroke::begin(const QImage& base, qreal height, const QBrush& brush, qreal width)
{
    end();
    const QImage::Format f = base.format();
    if (base.isNull() || (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied))
        return;
    m_scale = base.devicePixelRatio();
    m_brush = BrushPixels(brush, m_scale);
    if (m_brush.isNull())
        return;
    m_base = base;
    m_baseKey = base.cacheKey();
    m_image = base.copy();
    m_width = width;
    m_toDevice = QTransform(m_scale, 0, 0, -m_scale, 0, height * m_scale);
    m_coverage.reset(base.rect());
    m_points = 1;
    m_active = true;
}

void LiveStroke::add(const QPointF* points, int n)
{
    if (!m_active || n < 2)
        return;
    const QRect changed = m_coverage.add(points, n, m_toDevice, m_width, m_scale);
    if (!changed.isEmpty())
        composeStroke(m_image, m_base, changed, m_coverage, m_brush);
    ++m_points;
}

QImage LiveStroke::take()
{
    QImage image = std::move(m_image);
    end();
    return image;
}

void LiveStroke::end()
{
    m_active = false;
    m_points = 0;
    m_base = QImage();
    m_image = QImage();
}

bool LiveStroke::shows(const QImage& base) const
{
    return m_active && base.cacheKey() == m_baseKey;
}

} // namespace zc
