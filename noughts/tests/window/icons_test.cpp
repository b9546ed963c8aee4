// The menu's icons as the desktop reads them: one PNG per size, each drawn for its size.
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace noughts {
namespace {

const QColor kInk(40, 40, 40), kWhite(Qt::white), kGreen(0, 190, 0), kRed(255, 0, 0);

struct Counts {
    int green = 0, red = 0, other = 0;
};

// What one of the nine cells holds, read over the middle of the cell.
Counts cell(const QImage &icon, int column, int row)
{
    const int n = icon.width();
    Counts counts;
    for (int y = row * n / 3 + n / 12; y < (row + 1) * n / 3 - n / 12; ++y)
        for (int x = column * n / 3 + n / 12; x < (column + 1) * n / 3 - n / 12; ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (c.green() > c.red() + 60)
                ++counts.green;
            else if (c.red() > c.green() + 60)
                ++counts.red;
            else if (c != kWhite)
                ++counts.other;
        }
    return counts;
}

class MenuIcon : public ::testing::TestWithParam<int> {};

TEST_P(MenuIcon, ShowsTheBoardWithTwoCrossesAndANought)
{
    const int n = GetParam();
    const QString path = QStringLiteral(ART_DIR "/icons/%1x%1/apps/org.vandrel.Gridal.png").arg(n);
    const QImage icon(path);
    ASSERT_FALSE(icon.isNull()) << path.toStdString();
    EXPECT_EQ(icon.size(), QSize(n, n));
    EXPECT_EQ(icon.pixelColor(0, 0), kInk) << "the board's dark edge";
    EXPECT_EQ(icon.pixelColor(n - 1, n - 1), kInk);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const Counts c = cell(icon, column, row);
            const bool crossed = row == column && row != 1;
            const bool nought = row == 1 && column == 1;
            EXPECT_EQ(c.green > 0, crossed) << n << ": cell " << row << "," << column;
            EXPECT_EQ(c.red > 0, nought) << n << ": cell " << row << "," << column;
            if (!crossed && !nought) {
                EXPECT_EQ(c.other, 0) << n << ": cell " << row << "," << column;
            }
        }
    if (n <= 32) {
        // Too small to smooth: every pixel is one of the four colours, nothing blended.
        const std::set<QRgb> allowed = {kInk.rgb(), kWhite.rgb(), kGreen.rgb(), kRed.rgb()};
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                EXPECT_TRUE(allowed.count(icon.pixel(x, y)) > 0)
                    << n << ": " << x << "," << y << " "
                    << icon.pixelColor(x, y).name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EverySize, MenuIcon, ::testing::Values(16, 24, 32, 48, 64, 128, 256));

} // namespace
} // namespace noughts
