#include "ui/plotimage.h"

#include <gtest/gtest.h>

namespace plotter {
namespace {

constexpr QRgb kBlack = qRgba(0, 0, 0, 255);

TEST(PlotImage, APointFillsOneLogicalPixelAtItsPlaceAtAnyScaling)
{
    const struct {
        qreal ratio;
        ScreenPoint point;
        QRect filled; // in device pixels
    } cases[] = {
        {1, {7080, 120}, {472, 8, 1, 1}},
        {1, {3614.9f, 3600}, {240, 240, 1, 1}},
        {2, {7080, 120}, {944, 16, 2, 2}},
        {2, {3607.5f, 3600}, {481, 480, 2, 2}}, // half a logical pixel in
        {1.5, {150, 150}, {15, 15, 2, 2}},
    };
    for (const auto &c : cases) {
        PlotImage plot;
        plot.setResolution(QSize(944, 493), c.ratio);
        ASSERT_EQ(plot.image().size(), (QSizeF(944, 493) * c.ratio).toSize());
        plot.writer()(c.point);
        const QImage &image = plot.image();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y) == kBlack, c.filled.contains(x, y))
                    << "ratio " << c.ratio << " at " << x << ", " << y;
            }
        }
    }
}

TEST(PlotImage, KeepsItsPointsWhenTheScalingChangesAndLosesThemOnClear)
{
    PlotImage plot;
    plot.setResolution(QSize(944, 493), 1);
    plot.writer()({3600, 3600});
    plot.setResolution(QSize(944, 493), 2);
    EXPECT_EQ(plot.image().pixel(480, 480), kBlack);
    EXPECT_EQ(plot.image().pixel(481, 481), kBlack);
    EXPECT_NE(plot.image().pixel(482, 482), kBlack);
    plot.clear();
    EXPECT_NE(plot.image().pixel(480, 480), kBlack);
}

} // namespace
} // namespace plotter
