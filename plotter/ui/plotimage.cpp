#include "ui/plotimage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plotter {

void PlotImage::setResolution(QSize logicalSize, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(logicalSize) * devicePixelRatio).toSize();
    if (!m_image.isNull() && m_image.size() == pixels &&
        m_image.devicePixelRatio() == devicePixelRatio)
        return;
    const QImage before = m_image;
    m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    clear();
    if (!before.isNull()) {
        QPainter painter(&m_image);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(logicalSize)), before);
    }
}

void PlotImage::clear()
{
    m_image.fill(Qt::transparent);
}

PlotImage::Writer PlotImage::writer()
{
    Writer w;
    if (m_image.isNull())
        return w;
    const double ratio = m_image.devicePixelRatio();
    w.m_bits = reinterpret_cast<uint32_t *>(m_image.bits());
    w.m_stride = m_image.bytesPerLine() / static_cast<qsizetype>(sizeof(uint32_t));
    w.m_block = std::max(1, static_cast<int>(std::lround(ratio)));
    w.m_maxX = m_image.width() - w.m_block;
    w.m_maxY = m_image.height() - w.m_block;
    w.m_ratio = ratio;
    return w;
}

} // namespace plotter
