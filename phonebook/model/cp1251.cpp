#include "model/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace phonebook {

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order, below 0x80 is ASCII.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

} // namespace

void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos <= static_cast<std::size_t>(extra))
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    pos += extra + 1;
    return c;
}

char32_t Cp1251ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kUpperHalf[byte - 0x80];
}

std::optional<unsigned char> UnicodeToCp1251(char32_t character)
{
    if (character < 0x80)
        return static_cast<unsigned char>(character);
    if (character >= 0x0410 && character <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (character - 0x0410));
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

bool IsUtf8(std::string_view text)
{
    return FirstNonUtf8(text) == std::string_view::npos;
}

std::size_t FirstNonUtf8(std::string_view text)
{
    const char *const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        // ASCII, eight bytes at a time, and two-byte characters (Cyrillic among them) are the
        // common case of an imported file.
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
        // A run of two-byte characters (a Cyrillic word) without going back to the words.
        const std::size_t start = pos;
        while (pos + 1 < size && static_cast<unsigned char>(data[pos]) >= 0xC2 &&
               static_cast<unsigned char>(data[pos]) < 0xE0 &&
               (static_cast<unsigned char>(data[pos + 1]) & 0xC0) == 0x80)
            pos += 2;
        if (pos != start)
            continue;
        if (!NextUtf8(text, pos))
            return pos;
    }
    return std::string_view::npos;
}

std::string FileNameText(std::string_view name)
{
    return IsUtf8(name) ? std::string(name) : Cp1251ToUtf8(name);
}

namespace {

// Byte for each character U+0080..U+07FF, 0 for none: one look-up for every two-byte form,
// which holds every letter of the code page but a few signs.
constexpr std::array<unsigned char, 0x800> twoByteTable()
{
    std::array<unsigned char, 0x800> table{};
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char32_t c = b >= 0xC0 ? 0x0410 + (b - 0xC0) : kUpperHalf[b - 0x80];
        if (c < 0x800)
            table[c] = static_cast<unsigned char>(b);
    }
    return table;
}

constexpr auto kTwoByte = twoByteTable();

} // namespace

std::optional<std::size_t> Utf8ToCp1251Into(std::string_view utf8, char *out, std::size_t capacity)
{
    std::size_t used = 0;
    const auto put = [&](unsigned char b) {
        if (used < capacity)
            out[used] = static_cast<char>(b);
        ++used;
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // ASCII eight bytes at a time while they fit: most phones, e-mails and numbers.
        if (utf8.size() - pos >= 8 && capacity - std::min(used, capacity) >= 8) {
            std::uint64_t word;
            std::memcpy(&word, utf8.data() + pos, 8);
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(out + used, &word, 8);
                used += 8;
                pos += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        if (lead < 0x80) {
            put(lead);
            ++pos;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[pos + 1]);
            if ((next & 0xC0) == 0x80) {
                const unsigned char b = kTwoByte[((lead & 0x1Fu) << 6) | (next & 0x3Fu)];
                if (b == 0)
                    return std::nullopt;
                put(b);
                pos += 2;
                continue;
            }
        }
        const auto c = NextUtf8(utf8, pos);
        if (!c)
            return std::nullopt;
        const auto b = UnicodeToCp1251(*c);
        if (!b)
            return std::nullopt;
        put(*b);
    }
    return used;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8)
{
    // One byte per character at most, so the text's own length is room enough.
    std::string out(utf8.size(), '\0');
    const auto used = Utf8ToCp1251Into(utf8, out.data(), out.size());
    if (!used)
        return std::nullopt;
    out.resize(*used);
    return out;
}

} // namespace phonebook
