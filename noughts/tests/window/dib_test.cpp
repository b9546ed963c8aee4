// Bare bitmaps (no file header) as the program's pictures are stored.
#include "ui/dib.h"
#include "ui/resources.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace noughts {
namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A bare DIB: 40-byte header, `palette` entries (RGB), rows bottom-up padded to 4 bytes.
QByteArray makeDib(int width, int height, int bits, std::uint32_t coloursUsed,
                   const std::vector<QRgb> &palette, const std::vector<std::vector<int>> &rows)
{
    QByteArray out(40, '\0');
    auto *h = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<std::uint32_t>(40, h);
    qToLittleEndian<std::int32_t>(width, h + 4);
    qToLittleEndian<std::int32_t>(height, h + 8);
    qToLittleEndian<std::uint16_t>(1, h + 12);
    qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(bits), h + 14);
    qToLittleEndian<std::uint32_t>(coloursUsed, h + 32);
    for (QRgb c : palette) {
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        out.append(entry, 4);
    }
    const int stride = ((width * bits + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) { // bottom row first
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const int v = rows[y][x];
            if (bits == 8)
                row[x] = char(v);
            else
                row[x / 2] = char(row[x / 2] | (x % 2 ? v : v << 4));
        }
        out += row;
    }
    return out;
}

TEST(BareDib, ProgramPicturesDecodeToTheirColours)
{
    const QByteArray cross = resource(resources::kCrossPicture);
    const QByteArray nought = resource(resources::kNoughtPicture);
    EXPECT_EQ(cross.size(), 11064);
    EXPECT_EQ(nought.size(), 5304);
    const QImage x = decodeBareDib(cross);
    const QImage o = decodeBareDib(nought);
    ASSERT_EQ(x.size(), QSize(100, 100));
    ASSERT_EQ(o.size(), QSize(100, 100));
    EXPECT_EQ(x.pixel(50, 50), qRgb(0, 255, 0));
    EXPECT_EQ(x.pixel(50, 5), qRgb(192, 220, 192));
    EXPECT_EQ(o.pixel(0, 50), qRgb(255, 0, 0));
    EXPECT_EQ(o.pixel(50, 50), qRgb(255, 255, 255));
}

TEST(BareDib, RowsComeOutTopDownWithShortAndFullPalettes)
{
    const QRgb red = qRgb(200, 10, 10), green = qRgb(10, 200, 10), blue = qRgb(10, 10, 200),
               grey = qRgb(90, 90, 90);
    const std::vector<std::vector<int>> rows = {{0, 1, 2}, {3, 2, 1}};
    struct Case {
        int bits;
        std::uint32_t used;
        std::vector<QRgb> palette;
    };
    std::vector<QRgb> full4(16, qRgb(0, 0, 0)), full8(256, qRgb(0, 0, 0));
    for (auto *p : {&full4, &full8})
        std::copy_n(std::vector<QRgb>{red, green, blue, grey}.begin(), 4, p->begin());
    for (const Case &c : {Case{4, 4, {red, green, blue, grey}}, Case{4, 0, full4},
                          Case{8, 4, {red, green, blue, grey}}, Case{8, 0, full8}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.used) + " used");
        const QImage image = decodeBareDib(makeDib(3, 2, c.bits, c.used, c.palette, rows));
        ASSERT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(image.pixel(0, 0), red);
        EXPECT_EQ(image.pixel(2, 0), blue);
        EXPECT_EQ(image.pixel(0, 1), grey);
        EXPECT_EQ(image.pixel(2, 1), green);
    }
}

TEST(BareDib, DataThatIsNotABareBitmapGivesANullImage)
{
    const QByteArray good = resource(resources::kNoughtPicture);
    QByteArray hugeHeader = good;
    qToLittleEndian<std::uint32_t>(1u << 30, hugeHeader.data());
    QByteArray tooManyColours = good;
    qToLittleEndian<std::uint32_t>(100000, tooManyColours.data() + 32);
    QByteArray fileHeaderAlready = QByteArray("BM") + QByteArray(12, '\0') + good;
    for (const QByteArray &bad : {QByteArray(), good.left(39), hugeHeader, tooManyColours,
                                  QByteArray(5304, '\xff'), fileHeaderAlready})
        EXPECT_TRUE(decodeBareDib(bad).isNull()) << bad.size() << " bytes";
}

} // namespace
} // namespace noughts
