#include "model/bitmapfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace noughts_demo {
namespace {

void put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

struct Header {
    std::int32_t width = 57, height = 57;
    std::uint32_t bitCount = 24, compression = 0, imageSize = 0;
    std::uint32_t infoSize = 40;
    std::uint32_t paletteBytes = 0;
};

// The headers of a bitmap file, followed by `pixelBytes` bytes of pixel data.
std::vector<std::uint8_t> bitmap(const Header &h, std::size_t pixelBytes)
{
    const std::size_t pixelsAt = 14 + h.infoSize + h.paletteBytes;
    std::vector<std::uint8_t> b(pixelsAt + pixelBytes, 0x5a);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, std::uint32_t(b.size()));
    put32(b, 6, 0);
    put32(b, 10, std::uint32_t(pixelsAt));
    put32(b, 14, h.infoSize);
    if (h.infoSize == 12) {
        put16(b, 18, std::uint32_t(h.width));
        put16(b, 20, std::uint32_t(h.height));
        put16(b, 22, 1);
        put16(b, 24, h.bitCount);
    } else {
        put32(b, 18, std::uint32_t(h.width));
        put32(b, 22, std::uint32_t(h.height));
        put16(b, 26, 1);
        put16(b, 28, h.bitCount);
        put32(b, 30, h.compression);
        put32(b, 34, h.imageSize);
    }
    return b;
}

struct Case {
    const char *name;
    Header header;
    std::size_t pixelBytes;
    bool complete;
};

class BitmapCompleteTest : public ::testing::TestWithParam<Case> {};

TEST_P(BitmapCompleteTest, PixelDataMustReachWhatTheHeaderAnnounces)
{
    const Case &c = GetParam();
    EXPECT_EQ(bitmapIsComplete(bitmap(c.header, c.pixelBytes)), c.complete);
}

// A 57-pixel row of 24-bit pixels takes 171 bytes, padded to 172.
INSTANTIATE_TEST_SUITE_P(
    Files, BitmapCompleteTest,
    ::testing::Values(
        Case{"Whole24Bit", {}, 172 * 57, true}, Case{"LongerThanNeeded", {}, 172 * 57 + 9, true},
        Case{"OneByteShort", {}, 172 * 57 - 1, false},
        Case{"CutAtFiveThousandBytes", {}, 5000 - 54, false},
        Case{"CutAtHundredBytes", {}, 100 - 54, false}, Case{"HeadersOnly", {}, 0, false},
        Case{"TopDownRows", {.height = -57}, 172 * 57, true},
        Case{"TopDownRowsCut", {.height = -57}, 172 * 56, false},
        Case{"Whole32Bit", {.bitCount = 32}, 57 * 4 * 57, true},
        Case{"Cut32Bit", {.bitCount = 32}, 57 * 4 * 56, false},
        Case{"Whole8BitPalette", {.bitCount = 8, .paletteBytes = 1024}, 60 * 57, true},
        Case{"Cut8BitPalette", {.bitCount = 8, .paletteBytes = 1024}, 60 * 57 - 4, false},
        Case{"Whole1Bit", {.bitCount = 1, .paletteBytes = 8}, 8 * 57, true},
        Case{"Cut1Bit", {.bitCount = 1, .paletteBytes = 8}, 8 * 56, false},
        Case{"WholeCoreHeader", {.infoSize = 12}, 172 * 57, true},
        Case{"CutCoreHeader", {.infoSize = 12}, 172 * 57 - 1, false},
        Case{"WholeV5Header", {.infoSize = 124}, 172 * 57, true},
        Case{"Rle8AsLongAsAnnounced",
             {.bitCount = 8, .compression = 1, .imageSize = 300, .paletteBytes = 1024},
             300,
             true},
        Case{"Rle8ShorterThanAnnounced",
             {.bitCount = 8, .compression = 1, .imageSize = 300, .paletteBytes = 1024},
             299,
             false},
        Case{"NoWidth", {.width = 0}, 172 * 57, false},
        Case{"NegativeWidth", {.width = -57}, 172 * 57, false},
        Case{"NoHeight", {.height = 0}, 0, false},
        Case{"UnknownBitCount", {.bitCount = 7}, 172 * 57, false},
        Case{"UnknownCompression", {.compression = 99}, 172 * 57, false},
        Case{"UnknownHeaderSize", {.infoSize = 20}, 172 * 57, false}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(BitmapComplete, NoBitmapAtAll)
{
    const std::vector<std::uint8_t> shortFile{'B', 'M', 0, 0};
    EXPECT_FALSE(bitmapIsComplete(shortFile));
    std::vector<std::uint8_t> notBm = bitmap({}, 172 * 57);
    notBm[0] = 'P';
    EXPECT_FALSE(bitmapIsComplete(notBm));
    EXPECT_FALSE(bitmapIsComplete({}));
    // The info header itself cut short.
    std::vector<std::uint8_t> cutHeader = bitmap({}, 0);
    cutHeader.resize(30);
    EXPECT_FALSE(bitmapIsComplete(cutHeader));
}

// A pixel offset past the end of a file whose size field claims otherwise.
TEST(BitmapComplete, PixelOffsetPastTheEnd)
{
    std::vector<std::uint8_t> b = bitmap({}, 172 * 57);
    put32(b, 10, std::uint32_t(b.size()));
    EXPECT_FALSE(bitmapIsComplete(b));
}

} // namespace
} // namespace noughts_demo
