#pragma once

#include "exchange/contact.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace phonebook::exchange {

/// "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ" and CRLF.
void AppendCsvHeader(std::string &out);

/// One row of six fields (RFC 4180, UTF-8, CRLF). A field is quoted when it holds a comma, a
/// quote, a control character or a blank at either end; every character is carried.
void AppendCsvRow(const TBookRecord &record, std::string &out);

/// A file as AppendCsvHeader and AppendCsvRow write it: UTF-8 (a byte order mark is skipped),
/// the header row first, then rows of exactly six fields. Or the CSV another address book
/// exports (Google Contacts, Outlook, Thunderbird), read by the names of its header's columns,
/// with commas or, where the header shows them, semicolons between fields: the family, given
/// and additional names, the first phone and the first e-mail; the other phones and e-mails
/// are left out as further ones, a column the book has no field for at its first value. A file
/// with a UTF-16 byte order mark is read as UTF-16. Lines end as lineEnd says; inside a quoted
/// field a line end is part of the value. Lines of no characters at all are skipped.
ReadOutcome ReadCsv(std::string_view bytes);

/// Whether a file is one that can be read in parts that start at any line: the export's own
/// header and no quote anywhere (a quoted field may hold line ends).
bool CsvCanBeCut(std::string_view bytes);

/// The same, each row given to each as soon as it is read; the first fault, if any. bytes from
/// a firstLine other than 1 are a later part of a file, without the header row.
std::optional<ReadError> ReadCsv(std::string_view bytes, const ContactSink &each,
                                 std::int32_t firstLine = 1);

} // namespace phonebook::exchange
