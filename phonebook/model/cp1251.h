#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The files hold Windows-1251 text; everything above the file boundary is UTF-8.
// Every byte decodes: 0x98, which the code page leaves unassigned, decodes to U+0098 as
// Windows itself does, so a foreign or damaged file always reads, and encoding is the exact
// inverse (256 bytes <-> 256 characters).

namespace phonebook {

/// The character a Windows-1251 byte stands for.
char32_t Cp1251ToUnicode(unsigned char byte);

/// The byte for a character, or nothing when Windows-1251 cannot hold it.
std::optional<unsigned char> UnicodeToCp1251(char32_t character);

/// Whether a character can be stored in the phone book's files.
inline bool IsCp1251Char(char32_t character)
{
    return UnicodeToCp1251(character).has_value();
}

/// Windows-1251 bytes to UTF-8; never fails.
std::string Cp1251ToUtf8(std::string_view bytes);

/// UTF-8 to Windows-1251 bytes; nothing when the text is not valid UTF-8 or holds a
/// character that Windows-1251 cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

/// Utf8ToCp1251 into out: the first capacity bytes of the text written there, the whole text
/// checked; gives the length of the whole text, or nothing as Utf8ToCp1251 does.
std::optional<std::size_t> Utf8ToCp1251Into(std::string_view utf8, char *out, std::size_t capacity);

/// The UTF-8 character at pos, pos moved past it; nothing (pos unchanged) for bytes that are
/// not strict UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t &pos);

/// One character appended as UTF-8.
void AppendUtf8(std::string &out, char32_t c);

/// Whether the bytes are valid UTF-8 (strict: no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

/// Where the first byte is that does not begin a strict UTF-8 character; npos when none.
std::size_t FirstNonUtf8(std::string_view text);

/// A file name as text: itself when it is UTF-8, else its bytes read as Windows-1251, the
/// code page of the older Windows machines such names come from.
std::string FileNameText(std::string_view name);

/// Whether every character of a UTF-8 text can be stored.
inline bool CanStoreText(std::string_view utf8)
{
    return Utf8ToCp1251Into(utf8, nullptr, 0).has_value(); // checked, nothing kept
}

} // namespace phonebook
