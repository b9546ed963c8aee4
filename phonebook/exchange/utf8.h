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

bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace phonebook::exchange::detail
