#pragma once

// Inside the exchange library: text as the readers meet it. UTF-8 itself is checked by the
// storage's own functions (model/cp1251.h); here are line ends, control characters and the
// charsets other address books write, decoded by the C library's iconv.

#include "model/cp1251.h"
#include "model/records.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace phonebook::exchange::detail {

/// The storage's strict decoder and encoder, under the names this library uses.
inline std::optional<char32_t> nextUtf8(std::string_view text, std::size_t &pos)
{
    return NextUtf8(text, pos);
}

inline void appendUtf8(std::string &out, char32_t c)
{
    AppendUtf8(out, c);
}

/// Where the first CR or LF at or after from is; the text's size when none. Lines are short,
/// but files are long: eight bytes are looked at a time.
inline std::size_t nextBreak(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const char *const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = from;
    if constexpr (std::endian::native == std::endian::little) {
        while (size - pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            // Each byte equal to LF or CR flagged; the lowest flag is always a true one.
            const std::uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
            if (const std::uint64_t found = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs)
                return pos + static_cast<std::size_t>(std::countr_zero(found) / 8);
            pos += 8;
        }
    }
    while (pos < size && data[pos] != '\n' && data[pos] != '\r')
        ++pos;
    return pos;
}

/// Where the line that starts at from ends (its last byte + 1); next is set to where the line
/// after it starts. A line ends at a lone LF, at any run of CR followed by LF (CR CR LF, as
/// iOS writes), or at a lone CR, as old Macintosh programs write.
inline std::size_t lineEnd(std::string_view text, std::size_t from, std::size_t &next)
{
    const std::size_t end = nextBreak(text, from);
    if (end == text.size() || text[end] == '\n') {
        next = end + (end < text.size());
        return end;
    }
    std::size_t after = end;
    while (after < text.size() && text[after] == '\r')
        ++after;
    // CR ... CR LF is one line end; a CR without a LF behind its run ends a line by itself.
    next = after < text.size() && text[after] == '\n' ? after + 1 : end + 1;
    return end;
}

/// The line ends in text, as lineEnd finds them.
std::int32_t countLineEnds(std::string_view text);

/// Whether a character is a control character that text fields do not carry: every one below
/// U+0020 but tab and line feed, and DEL.
inline bool isDroppedControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

/// Whether a file may give a value with such a control character: it holds one, or an escape
/// ("=XX", "%XX", a CHARSET=) that could decode to one. A CR counts when carriageReturns (a
/// quoted CSV field keeps it); elsewhere it only ends lines. False is the common case, where
/// no value needs to be looked at.
bool mayHoldControls(std::string_view bytes, bool carriageReturns);

/// Whether bytes hold such a control character (as a byte of their own: UTF-8 never uses one
/// inside another character).
bool hasDroppedControl(std::string_view bytes);

/// Whether any text of the record holds such a control character.
inline bool hasDroppedControl(const TBookRecord &record)
{
    for (int f = 0; f < kBookFieldCount; ++f) {
        if (hasDroppedControl(record.field(static_cast<BookField>(f))))
            return true;
    }
    return false;
}

/// Text cut to at most characters characters (UTF-8), with "…" where it was cut.
std::string shortened(std::string_view text, std::size_t characters);

/// ASCII letters in upper case, everything else as it is.
std::string upperAscii(std::string_view text);

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Setting bit 5 makes ASCII letters small; it only has to agree for the letters.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y && !((x | 0x20) == (y | 0x20) && (x | 0x20) >= 'a' && (x | 0x20) <= 'z'))
            return false;
    }
    return true;
}

/// Whether a charset label names UTF-8 (or its subset US-ASCII).
bool isUtf8Label(std::string_view label);

/// Text in the charsets a file names, to UTF-8. Windows-1251 goes through the book's own
/// table (every byte decodes, as the book reads it); every other label through iconv, each
/// opened once for the whole file.
class CharsetDecoder {
public:
    enum class Outcome { Done, UnknownCharset, BadBytes };

    CharsetDecoder() = default;
    CharsetDecoder(const CharsetDecoder &) = delete;
    CharsetDecoder &operator=(const CharsetDecoder &) = delete;
    ~CharsetDecoder();

    /// bytes in the charset label names, as UTF-8 into out. BadBytes when they are not text of
    /// that charset (or the UTF-8 they give is not strict).
    Outcome decode(std::string_view label, std::string_view bytes, std::string &out);

private:
    std::map<std::string, void *> m_open; // iconv_t by label in upper case; null: unknown
};

/// The UTF-8 of a text that starts with a UTF-16 byte order mark (either order); nothing when
/// the bytes have no such mark. BadBytes (and out up to the fault) when they do not go on as
/// UTF-16.
std::optional<CharsetDecoder::Outcome> decodeUtf16File(std::string_view bytes, std::string &out);

} // namespace phonebook::exchange::detail
