#include "model/records.h"

#include "model/cp1251.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace phonebook {

namespace {

constexpr BookField kAllFields[kBookFieldCount] = {
    BookField::Surname, BookField::FirstName, BookField::Patronymic,
    BookField::Phone,   BookField::Email,     BookField::Icq,
};

// A field of capacity C at bytes: a length byte, then C character bytes.
std::string readField(const std::uint8_t *field, int capacity)
{
    const int length = std::min<int>(field[0], capacity);
    return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char *>(field + 1), length));
}

void writeField(std::uint8_t *field, std::string_view bytes)
{
    field[0] = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
}

StorageError refused(StorageFailure failure)
{
    return StorageError{failure, {}};
}

} // namespace

std::string &TBookRecord::field(BookField which)
{
    return const_cast<std::string &>(std::as_const(*this).field(which));
}

const std::string &TBookRecord::field(BookField which) const
{
    switch (which) {
    case BookField::Surname:
        return Surname;
    case BookField::FirstName:
        return FirstName;
    case BookField::Patronymic:
        return Patronymic;
    case BookField::Phone:
        return Phone;
    case BookField::Email:
        return Email;
    case BookField::Icq:
        break;
    }
    return Icq;
}

TConfigRecord DecodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes)
{
    TConfigRecord config;
    config.BookPath = readField(bytes.data(), kConfigTextCapacity);
    config.BookName = readField(bytes.data() + 1 + kConfigTextCapacity, kConfigTextCapacity);
    return config;
}

Result<ConfigBytes> EncodeConfigRecord(const TConfigRecord &config)
{
    const auto path = Utf8ToCp1251(config.BookPath);
    const auto name = Utf8ToCp1251(config.BookName);
    if (!path || !name)
        return refused(StorageFailure::Unencodable);
    if (path->size() > kConfigTextCapacity || name->size() > kConfigTextCapacity)
        return refused(StorageFailure::PathTooLong);
    ConfigBytes bytes{};
    writeField(bytes.data(), *path);
    writeField(bytes.data() + 1 + kConfigTextCapacity, *name);
    return bytes;
}

TBookRecord DecodeBookRecord(std::span<const std::uint8_t, kBookRecordSize> bytes)
{
    TBookRecord record;
    for (int i = 0; i < kBookFieldCount; ++i)
        record.field(static_cast<BookField>(i)) =
            readField(bytes.data() + i * (1 + kBookFieldCapacity), kBookFieldCapacity);
    return record;
}

Result<void> EncodeBookRecordInto(const TBookRecord &record,
                                  std::span<std::uint8_t, kBookRecordSize> out)
{
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    for (int i = 0; i < kBookFieldCount; ++i) {
        std::uint8_t *field = out.data() + i * (1 + kBookFieldCapacity);
        // One byte is one character here, so this keeps the first 90 characters.
        const auto length =
            Utf8ToCp1251Into(record.field(static_cast<BookField>(i)),
                             reinterpret_cast<char *>(field + 1), kBookFieldCapacity);
        if (!length)
            return refused(StorageFailure::Unencodable);
        field[0] = static_cast<std::uint8_t>(
            std::min<std::size_t>(*length, static_cast<std::size_t>(kBookFieldCapacity)));
    }
    return {};
}

Result<BookRecordBytes> EncodeBookRecord(const TBookRecord &record)
{
    BookRecordBytes bytes{};
    if (const auto done = EncodeBookRecordInto(record, bytes); !done)
        return done.error();
    return bytes;
}

bool CheckRequiredFields(const TBookRecord &texts, bool sixEmptyAcceptable)
{
    const auto filled = [&](BookField f) { return !texts.field(f).empty(); };
    const bool name =
        filled(BookField::Surname) || filled(BookField::FirstName) || filled(BookField::Patronymic);
    const bool contact =
        filled(BookField::Phone) || filled(BookField::Email) || filled(BookField::Icq);
    if (name && contact)
        return true;
    return sixEmptyAcceptable && std::none_of(std::begin(kAllFields), std::end(kAllFields), filled);
}

std::string FormatResultLine(const TBookRecord &record)
{
    std::string line = record.Surname;
    for (int i = 1; i < kBookFieldCount; ++i) {
        line += ' ';
        line += record.field(static_cast<BookField>(i));
    }
    return line;
}

} // namespace phonebook
