#pragma once

#include "model/plot.h"
#include "ui/twips.h"

#include <QImage>
#include <QSize>

#include <cstdint>

namespace plotter {

/// The points of the curves, kept so that a repaint shows them again. The image has the
/// screen's resolution; a point fills one logical pixel's worth of device pixels at its
/// exact place, so curves stay thin and crisp at any scaling.
class PlotImage {
public:
    /// Makes the image match the window's size and scaling; points drawn so far are kept
    /// (resampled when the scaling changed).
    void setResolution(QSize logicalSize, qreal devicePixelRatio);
    /// Removes every point.
    void clear();

    const QImage &image() const { return m_image; }

    /// Sets points given in twips; valid until the image is reset.
    class Writer {
    public:
        void operator()(ScreenPoint point)
        {
            // Divided, not multiplied by 1/15, so that whole pixels in twips stay whole.
            const int x = static_cast<int>(point.X * m_ratio / kTwipsPerPixel);
            const int y = static_cast<int>(point.Y * m_ratio / kTwipsPerPixel);
            if (x < 0 || y < 0 || x > m_maxX || y > m_maxY)
                return;
            uint32_t *row = m_bits + static_cast<qsizetype>(y) * m_stride + x;
            for (int dy = 0; dy < m_block; ++dy, row += m_stride) {
                for (int dx = 0; dx < m_block; ++dx)
                    row[dx] = kBlack;
            }
        }

    private:
        friend class PlotImage;
        static constexpr uint32_t kBlack = 0xff000000u; // opaque black, premultiplied ARGB
        uint32_t *m_bits = nullptr;
        qsizetype m_stride = 0; // in pixels
        int m_maxX = -1;        // the last column and row a whole block fits at
        int m_maxY = -1;
        int m_block = 1;
        double m_ratio = 1;
    };

    Writer writer();

private:
    QImage m_image;
};

} // namespace plotter
