#pragma once

#include "model/plot.h"
#include "ui/twips.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <limits>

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
            // Most samples land on the point before them (clamped onto an edge, or several
            // samples to a twip); setting a point again changes nothing.
            if (point == m_last)
                return;
            m_last = point;
            // The nudge keeps whole pixels whole despite the rounding of ratio / 15.
            const int x = static_cast<int>(point.X * m_devicePerTwip + kNudge);
            const int y = static_cast<int>(point.Y * m_devicePerTwip + kNudge);
            // Unsigned, so that one comparison also refuses a negative place.
            if (static_cast<size_t>(x) >= m_columns || static_cast<size_t>(y) >= m_rows)
                return;
            uint32_t *row = m_bits + static_cast<size_t>(y) * m_stride + static_cast<size_t>(x);
            if (m_block == 1) {
                *row = kBlack;
                return;
            }
            for (size_t dy = 0; dy < m_block; ++dy, row += m_stride) {
                for (size_t dx = 0; dx < m_block; ++dx)
                    row[dx] = kBlack;
            }
        }

    private:
        friend class PlotImage;
        static constexpr uint32_t kBlack = 0xff000000u; // opaque black, premultiplied ARGB
        // Sizes are size_t, a type the pixel stores cannot alias, so that the loop keeps them
        // in registers instead of reloading them after every point.
        uint32_t *m_bits = nullptr;
        size_t m_stride = 0;  // in pixels
        size_t m_columns = 0; // the places a whole block fits at; none without an image
        size_t m_rows = 0;
        size_t m_block = 1;
        static constexpr double kNudge = 1e-9;
        double m_devicePerTwip = 1 / kTwipsPerPixel;
        ScreenPoint m_last{std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN()};
    };

    Writer writer();

private:
    QImage m_image;
};

} // namespace plotter
