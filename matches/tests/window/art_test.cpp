// Decodes the counter digit pictures as the window does and reads their seven segments back.
#include "desktop/jpeg.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool lit(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 140 && c.green() < 90 && c.blue() < 90;
}

TEST(CounterDigits, ShowTheirDigitAsSevenSegmentsRedOnBlack)
{
    // Segments a b c d e f g, sampled at the middle of each stroke in the 25 x 25 picture.
    const QPoint segments[7] = {{12, 4}, {17, 8}, {17, 17}, {12, 20}, {7, 17}, {7, 8}, {12, 12}};
    const char *expected[6] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg"};
    for (int digit = 0; digit <= 5; ++digit) {
        QFile file(QStringLiteral(":/matches/digit%1.jpg").arg(digit));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << digit;
        QString error;
        const QImage image = desktop::decodeJpeg(file.readAll(), &error);
        ASSERT_EQ(image.size(), QSize(25, 25)) << error.toStdString();
        std::string seen;
        for (int s = 0; s < 7; ++s)
            if (lit(image, segments[s].x(), segments[s].y()))
                seen += char('a' + s);
        EXPECT_EQ(seen, expected[digit]) << "digit " << digit;
        const QColor corner = image.pixelColor(1, 1);
        EXPECT_LT(corner.red() + corner.green() + corner.blue(), 40) << "digit " << digit;
    }
}

} // namespace
