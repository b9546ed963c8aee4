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
    const int block = std::max(1, static_cast<int>(std::lround(ratio)));
    w.m_stride = static_cast<size_t>(m_image.bytesPerLine()) / sizeof(uint32_t);
    w.m_block = static_cast<size_t>(block);
    w.m_columns = static_cast<size_t>(std::max(0, m_image.width() - block + 1));
    w.m_rows = static_cast<size_t>(std::max(0, m_image.height() - block + 1));
    w.m_devicePerTwip = ratio / kTwipsPerPixel;
    return w;
}

} // namespace plotter
