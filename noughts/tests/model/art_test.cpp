// Reads the drawn cell pictures back as bare bitmaps: their format, size and look.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Dib {
    std::vector<uint8_t> bytes;
    uint32_t u32(size_t at) const
    {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    }
    uint16_t u16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    int bits() const { return u16(14); }
    // Colour (r, g, b) of the pixel at (x, y), counted from the top.
    std::vector<int> pixel(int x, int y) const
    {
        const int width = int(u32(4)), height = int(u32(8));
        const size_t palette = 40, pixels = palette + 4 * (size_t(1) << bits());
        const size_t stride = size_t((width * bits() + 31) / 32 * 4);
        const size_t row = pixels + stride * size_t(height - 1 - y);
        const int index = bits() == 8 ? bytes[row + size_t(x)]
                                      : (x % 2 ? bytes[row + size_t(x / 2)] & 0x0f
                                               : bytes[row + size_t(x / 2)] >> 4);
        const size_t entry = palette + 4 * size_t(index);
        return {bytes[entry + 2], bytes[entry + 1], bytes[entry]};
    }
};

Dib load(const std::string &name)
{
    std::ifstream in(std::string(ART_DIR) + "/" + name, std::ios::binary);
    return {std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

TEST(CellPictures, HaveTheResourceFormats)
{
    struct Case {
        const char *name;
        size_t size;
        int bits;
        uint32_t colours;
    };
    for (const Case c : {Case{"KREST", 11064, 8, 256}, Case{"NOLIK", 5304, 4, 16}}) {
        const Dib dib = load(c.name);
        ASSERT_EQ(dib.bytes.size(), c.size) << c.name;
        EXPECT_EQ(dib.u32(0), 40u) << c.name; // BITMAPINFOHEADER, no file header before it
        EXPECT_EQ(dib.u32(4), 100u) << c.name;
        EXPECT_EQ(dib.u32(8), 100u) << c.name; // bottom-up
        EXPECT_EQ(dib.bits(), c.bits) << c.name;
        EXPECT_EQ(dib.u32(16), 0u) << c.name; // uncompressed
        EXPECT_EQ(dib.u32(32), c.colours) << c.name;
    }
}

TEST(CellPictures, CrossRunsCornerToCornerOnPaleGreen)
{
    const Dib cross = load("KREST");
    const std::vector<int> green{0, 255, 0}, pale{192, 220, 192};
    for (int i : {1, 25, 50, 75, 98}) {
        EXPECT_EQ(cross.pixel(i, i), green) << i;
        EXPECT_EQ(cross.pixel(99 - i, i), green) << i;
    }
    EXPECT_EQ(cross.pixel(50, 2), pale);
    EXPECT_EQ(cross.pixel(2, 50), pale);
    // About 12 pixels across the stroke, measured along a row through the centre of one arm.
    int across = 0;
    for (int x = 0; x < 50; ++x)
        across += cross.pixel(x, 25) == green;
    EXPECT_GE(across, 15); // 12 / cos 45 degrees, as a row cuts the stroke slantwise
    EXPECT_LE(across, 19);
}

TEST(CellPictures, NoughtIsARingTouchingAllEdges)
{
    const Dib nought = load("NOLIK");
    const std::vector<int> red{255, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(nought.pixel(50, 0), red);
    EXPECT_EQ(nought.pixel(50, 99), red);
    EXPECT_EQ(nought.pixel(0, 50), red);
    EXPECT_EQ(nought.pixel(99, 50), red);
    EXPECT_EQ(nought.pixel(50, 50), white);
    EXPECT_EQ(nought.pixel(2, 2), white);
    int thickness = 0;
    for (int y = 0; y < 50; ++y)
        thickness += nought.pixel(50, y) == red;
    EXPECT_GE(thickness, 7);
    EXPECT_LE(thickness, 9);
}

} // namespace
