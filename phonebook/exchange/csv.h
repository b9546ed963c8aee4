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
/// the header row first, then rows of exactly six fields, CRLF or LF. Lines of no characters at
/// all are skipped.
ReadOutcome ReadCsv(std::string_view bytes);

/// The same, each row given to each as soon as it is read; the first fault, if any. bytes from
/// a firstLine other than 1 are a later part of a file, without the header row.
std::optional<ReadError> ReadCsv(std::string_view bytes, const ContactSink &each,
                                 std::int32_t firstLine = 1);

} // namespace phonebook::exchange
