#pragma once

#include "model/records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace phonebook::exchange {

enum class Format { VCard, Csv };

/// A value of a contact that no field of the book takes, or a line of it that was not read.
struct LeftOut {
    enum class Why {
        NotFirst,       ///< a second (third ...) phone, e-mail or ICQ number: the first one is kept
        NotPreferred,   ///< the same, where the one kept is the one marked preferred (PREF)
        NoPlace,        ///< a property the book has no field for (address, organisation, photo ...)
        Column,         ///< a CSV column the book has no field for, told at its first value only
        Comment,        ///< a line starting with "#", an exporter's comment, skipped
        Continuation,   ///< a line without "name:" going on from property (not kept), skipped
        Unreadable,     ///< property (not kept) whose bytes cannot be read, skipped; value: charset
        UnknownCharset, ///< property (not kept) in a charset value names that is not known
        BadQuotedPrintable, ///< property's quoted-printable has "=" without two hex digits;
                            ///< the value as it stands is kept (value)
    };
    Why why = Why::NoPlace;
    /// The property's name in upper case, without a group ("TEL", "ADR"); for a CSV column its
    /// header.
    std::string property;
    /// The value as read (UTF-8), for NotFirst and NotPreferred; empty for NoPlace.
    std::string value;
    /// The line of the file it is on, for the kinds of a line; 0 for the others.
    std::int32_t line = 0;

    bool operator==(const LeftOut &) const = default;
};

/// One contact of an address book file, before it meets the limits of the book.
struct Contact {
    /// The six texts in UTF-8, of any length and any characters.
    TBookRecord values;
    /// The contact's formatted name (vCard FN) when the file gave one.
    std::string formattedName;
    /// The line of the file where the contact begins, from 1.
    std::int32_t line = 0;
    std::vector<LeftOut> leftOut;

    bool operator==(const Contact &) const = default;
};

enum class ReadFailure {
    NotText,          ///< bytes that are not UTF-8 text (and no CHARSET says otherwise)
    UnknownCharset,   ///< a CHARSET= parameter naming a code page that is not read
    NotInCharset,     ///< bytes that are not text of the charset given (detail) for them
    LineOutsideCard,  ///< a line that is neither blank nor inside BEGIN:VCARD ... END:VCARD
    EndWithoutBegin,  ///< END:VCARD with no card open
    NestedCard,       ///< BEGIN:VCARD inside an open card
    CardNotClosed,    ///< the file ends inside a card (a cut file); line is where it began
    BadLine,          ///< a line of a card with no "name:" in front of its value
    NoContacts,       ///< a vCard file without a single card
    BadHeader,        ///< a CSV file whose first row names no column the book has a field for
    WrongColumnCount, ///< a CSV row with more columns than its header, or (the export's own
                      ///< header) other than six; count says how many, detail how many allowed
    UnclosedQuote,    ///< a quoted CSV field that runs to the end of the file
    TextAfterQuote,   ///< a character between a closing quote and the next comma or line end
};

struct ReadError {
    ReadFailure failure = ReadFailure::NotText;
    /// The line of the file, from 1.
    std::int32_t line = 0;
    /// The charset name of UnknownCharset and NotInCharset, the property name of BadLine, the
    /// columns of the header for WrongColumnCount of another address book's CSV.
    std::string detail;
    /// The columns found, for WrongColumnCount.
    std::int32_t count = 0;

    bool operator==(const ReadError &) const = default;
};

/// What a reader gives: every contact of the file, or the first fault and no contact at all.
struct ReadOutcome {
    std::vector<Contact> contacts;
    std::optional<ReadError> error;
};

/// Takes each contact of a file as a reader finds it. The contact is the reader's own and is
/// used again for the next one: take what is needed, moving out of it is allowed. A reader that
/// meets a fault later has given the contacts before it all the same; the caller keeps them
/// back until the file has been read whole.
using ContactSink = std::function<void(Contact &)>;

/// The characters of a field of a book record that a written file could not carry.
struct FieldLoss {
    std::int32_t record = 0; ///< index in the book, from 0
    BookField field = BookField::Surname;
    std::vector<char32_t> characters; ///< each distinct one, in order of first appearance

    bool operator==(const FieldLoss &) const = default;
};

/// Whether all six texts are empty, as a deleted entry is.
bool IsBlank(const TBookRecord &record);

/// Empties every text and list of the contact, keeping the strings' room for the next one.
void Clear(Contact &contact);

/// A file that begins with a UTF-16 byte order mark, as some Windows programs write vCard and
/// CSV: its text as UTF-8 into utf8 and bytes made to point there. The fault (NotInCharset, with
/// its line) when the rest is not UTF-16; bytes of any other file are left as they are.
std::optional<ReadError> Utf16AsUtf8(std::string_view &bytes, std::string &utf8);

/// What a reader that gives its contacts to a sink (and its fault) read, all of it at once.
ReadOutcome Collect(const std::function<std::optional<ReadError>(const ContactSink &)> &read);

} // namespace phonebook::exchange
