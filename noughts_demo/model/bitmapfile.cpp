#include "model/bitmapfile.h"

#include <cstdlib>

namespace noughts_demo {
namespace {

// Bitmap headers are little-endian whatever the machine.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12; // the OS/2 header with 16-bit sizes
constexpr std::size_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

} // namespace

bool bitmapIsComplete(std::span<const std::uint8_t> file)
{
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return false;
    const std::uint64_t pixelsAt = u32(file, 10);
    const std::size_t infoSize = u32(file, 14);
    if (infoSize != kCoreHeaderSize && infoSize < kInfoHeaderSize)
        return false;
    if (file.size() < kFileHeaderSize + infoSize)
        return false;

    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = kRgb, imageSize = 0;
    if (infoSize == kCoreHeaderSize) {
        width = u16(file, 18);
        height = u16(file, 20);
        bitCount = u16(file, 24);
    } else {
        width = std::int32_t(u32(file, 18));
        height = std::int32_t(u32(file, 22)); // negative: rows stored top-down
        bitCount = u16(file, 28);
        compression = u32(file, 30);
        imageSize = u32(file, 34);
    }
    if (width <= 0 || height == 0)
        return false;

    std::uint64_t pixelBytes = 0;
    switch (compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
        switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
        }
        // Rows are padded to whole 32-bit words.
        const std::uint64_t rowBytes = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
        pixelBytes = rowBytes * std::uint64_t(std::llabs(height));
        break;
    }
    case kRle8:
    case kRle4:
    case kJpeg:
    case kPng:
        // Their length is only in the header; a header that gives none announces nothing to check
        // but at least one byte.
        pixelBytes = imageSize == 0 ? 1 : imageSize;
        break;
    default:
        return false;
    }
    return file.size() >= pixelsAt + pixelBytes;
}

} // namespace noughts_demo
