#include "exchange/contact.h"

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

ReadOutcome Collect(const std::function<std::optional<ReadError>(const ContactSink &)> &read)
{
    ReadOutcome outcome;
    outcome.error = read([&](Contact &contact) { outcome.contacts.push_back(std::move(contact)); });
    if (outcome.error)
        outcome.contacts.clear();
    return outcome;
}

} // namespace phonebook::exchange
