#pragma once

// Inside the exchange library: UTF-8 one character at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace phonebook::exchange::detail {

/// The character at pos, pos moved past it; nothing (pos unchanged) for a byte sequence that is
/// not strict UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t &pos);

bool isUtf8(std::string_view text);

/// Where the first byte is that does not begin a strict UTF-8 character; npos when none.
std::size_t firstNonUtf8(std::string_view text);

void appendUtf8(std::string &out, char32_t c);

/// How many characters a valid UTF-8 text holds.
std::size_t countUtf8(std::string_view text);

/// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

/// ASCII letters in upper case, everything else as it is.
std::string upperAscii(std::string_view text);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace phonebook::exchange::detail
