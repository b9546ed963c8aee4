#include "exchange/contact.h"

#include "exchange/utf8.h"

namespace phonebook::exchange {

bool IsBlank(const TBookRecord &record)
{
    return record.Surname.empty() && record.FirstName.empty() && record.Patronymic.empty() &&
           record.Phone.empty() && record.Email.empty() && record.Icq.empty();
}

void Clear(Contact &contact)
{
    for (int f = 0; f < kBookFieldCount; ++f)
        contact.values.field(static_cast<BookField>(f)).clear();
    contact.formattedName.clear();
    contact.line = 0;
    contact.leftOut.clear();
}

std::optional<ReadError> Utf16AsUtf8(std::string_view &bytes, std::string &utf8)
{
    const auto decoded = detail::decodeUtf16File(bytes, utf8);
    if (!decoded)
        return std::nullopt;
    if (*decoded != detail::CharsetDecoder::Outcome::Done)
        return ReadError{ReadFailure::NotInCharset, 1 + detail::countLineEnds(utf8),
                         bytes.starts_with("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE", 0};
    bytes = utf8;
    return std::nullopt;
}

ReadOutcome Collect(const std::function<std::optional<ReadError>(const ContactSink &)> &read)
{
    ReadOutcome outcome;
    outcome.error = read([&](Contact &contact) { outcome.contacts.push_back(std::move(contact)); });
    if (outcome.error)
        outcome.contacts.clear();
    return outcome;
}

} // namespace phonebook::exchange
