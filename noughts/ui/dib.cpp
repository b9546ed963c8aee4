#include "ui/dib.h"

#include <QtEndian>

#include <cstdint>

namespace noughts {

QImage decodeBareDib(const QByteArray &dib)
{
    constexpr qsizetype kFileHeader = 14;
    constexpr qsizetype kInfoHeader = 40;
    if (dib.size() < kInfoHeader)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(dib.constData());
    const auto headerSize = qFromLittleEndian<std::uint32_t>(bytes);
    const auto bitCount = qFromLittleEndian<std::uint16_t>(bytes + 14);
    const auto coloursUsed = qFromLittleEndian<std::uint32_t>(bytes + 32);
    if (headerSize < kInfoHeader || headerSize > static_cast<std::uint32_t>(dib.size()) ||
        coloursUsed > 256)
        return {};
    // The palette follows the header; its length the file header must state.
    std::uint32_t paletteEntries = coloursUsed;
    if (paletteEntries == 0 && bitCount <= 8)
        paletteEntries = 1u << bitCount;
    const std::uint32_t pixelsAt = kFileHeader + headerSize + paletteEntries * 4;

    QByteArray file(kFileHeader, '\0');
    auto *head = reinterpret_cast<uchar *>(file.data());
    head[0] = 'B';
    head[1] = 'M';
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(kFileHeader + dib.size()), head + 2);
    qToLittleEndian<std::uint32_t>(pixelsAt, head + 10);
    file += dib;
    QImage image = QImage::fromData(file, "BMP");
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace noughts
