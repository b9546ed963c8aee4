#pragma once

// Inside the exchange library: UTF-8 one character at a time.

#include "model/cp1251.h"

#include <cstddef>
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

bool isUtf8(std::string_view text);

/// Where the first byte is that does not begin a strict UTF-8 character; npos when none.
std::size_t firstNonUtf8(std::string_view text);

/// How many characters a valid UTF-8 text holds.
std::size_t countUtf8(std::string_view text);

/// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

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

} // namespace phonebook::exchange::detail
