#include "exchange/utf8.h"

#include <cstdint>
#include <cstring>

namespace phonebook::exchange::detail {

bool isUtf8(std::string_view text)
{
    return firstNonUtf8(text) == std::string_view::npos;
}

std::size_t firstNonUtf8(std::string_view text)
{
    const char *const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        // ASCII, eight bytes at a time, and two-byte characters (Cyrillic among them) are
        // the common case.
        if (size - pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            if ((word & 0x8080808080808080u) == 0) {
                pos += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(data[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        if (lead >= 0xC2 && lead < 0xE0 && pos + 1 < size &&
            (static_cast<unsigned char>(data[pos + 1]) & 0xC0) == 0x80) {
            pos += 2;
            continue;
        }
        if (!nextUtf8(text, pos))
            return pos;
    }
    return std::string_view::npos;
}

std::size_t countUtf8(std::string_view text)
{
    std::size_t count = 0;
    for (const char b : text) {
        if ((static_cast<unsigned char>(b) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes)
        appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace phonebook::exchange::detail
