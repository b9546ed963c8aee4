#pragma once

#include "exchange/contact.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonebook::exchange {

/// A character of a record that a written file cannot carry.
struct LostCharacter {
    BookField field = BookField::Surname;
    char32_t character = 0;
};

/// Appends one vCard 4.0 (UTF-8, CRLF, lines folded at 75 octets) for a record: FN, N (surname;
/// first name; patronymic as the additional name), TEL, EMAIL and the ICQ number as IMPP:icq:,
/// empty fields left out. vCard text has no way to carry a control character other than tab
/// and line feed: such characters are left out and listed in lost. The ICQ number, a URI, is
/// percent-encoded and so carries every character.
void AppendVCard(const TBookRecord &record, std::string &out, std::vector<LostCharacter> &lost);

/// Every vCard of a file (versions 2.1, 3.0 and 4.0): folded lines, quoted-printable values
/// with soft line breaks, CHARSET= (UTF-8, Windows-1251, ISO-8859-1, US-ASCII), names and
/// parameters in any letter case, CRLF or LF line ends. The first N, FN, TEL, EMAIL and ICQ
/// number (IMPP:icq: or X-ICQ) of a card are taken; a card without N, or with an empty one,
/// takes its FN as the surname. Every other value is listed in the contact's leftOut.
ReadOutcome ReadVCards(std::string_view bytes);

/// The same, each card given to each as soon as it is read, instead of all of them at the end;
/// the first fault, if any.
/// firstLine numbers the first line of bytes, for a part of a file.
std::optional<ReadError> ReadVCards(std::string_view bytes, const ContactSink &each,
                                    std::int32_t firstLine = 1);

} // namespace phonebook::exchange
