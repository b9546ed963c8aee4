#pragma once

#include "model/records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace phonebook::exchange {

enum class Format { VCard, Csv };

/// A value of a contact that no field of the book takes.
struct LeftOut {
    enum class Why {
        NotFirst, ///< a second (third ...) phone, e-mail or ICQ number: the first one is kept
        NoPlace,  ///< a property the book has no field for (address, organisation, photo ...)
    };
    Why why = Why::NoPlace;
    /// The property's name in upper case, without a group ("TEL", "ADR"); for a CSV column its
    /// header.
    std::string property;
    /// The value as read (UTF-8), for NotFirst; empty for NoPlace.
    std::string value;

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
    LineOutsideCard,  ///< a line that is neither blank nor inside BEGIN:VCARD ... END:VCARD
    EndWithoutBegin,  ///< END:VCARD with no card open
    NestedCard,       ///< BEGIN:VCARD inside an open card
    CardNotClosed,    ///< the file ends inside a card (a cut file); line is where it began
    BadLine,          ///< a line of a card with no "name:" in front of its value
    NoContacts,       ///< a vCard file without a single card
    BadHeader,        ///< a CSV file whose first row is not the header the export writes
    WrongColumnCount, ///< a CSV row without exactly six columns; count says how many
    UnclosedQuote,    ///< a quoted CSV field that runs to the end of the file
    TextAfterQuote,   ///< a character between a closing quote and the next comma or line end
};

struct ReadError {
    ReadFailure failure = ReadFailure::NotText;
    /// The line of the file, from 1.
    std::int32_t line = 0;
    /// The charset name of UnknownCharset, the property name of BadLine.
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

/// What a reader that gives its contacts to a sink (and its fault) read, all of it at once.
ReadOutcome Collect(const std::function<std::optional<ReadError>(const ContactSink &)> &read);

} // namespace phonebook::exchange
