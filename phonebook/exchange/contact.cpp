#include "exchange/contact.h"

namespace phonebook::exchange {

bool IsBlank(const TBookRecord &record)
{
    return record.Surname.empty() && record.FirstName.empty() && record.Patronymic.empty() &&
           record.Phone.empty() && record.Email.empty() && record.Icq.empty();
}

} // namespace phonebook::exchange
