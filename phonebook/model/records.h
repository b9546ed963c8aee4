#pragma once

#include "model/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace phonebook {

inline constexpr std::int32_t kConfigRecordSize = 202;
inline constexpr std::int32_t kConfigTextCapacity = 100; ///< bytes of BookPath and of BookName
inline constexpr std::int32_t kBookRecordSize = 546;
inline constexpr std::int32_t kBookFieldCapacity = 90; ///< characters of each record field
inline constexpr std::int32_t kBookFieldCount = 6;

/// The whole of "Config.cfg". Texts are UTF-8; an empty BookPath means no book is chosen.
struct TConfigRecord {
    std::string BookPath; ///< full path of the book in use
    std::string BookName; ///< the book's file name as listed, extension included

    bool operator==(const TConfigRecord &) const = default;
};

enum class BookField : std::int32_t { Surname, FirstName, Patronymic, Phone, Email, Icq };

/// The fields a search can look at; the ICQ number is not among them.
enum class SearchField : std::int32_t { Surname, FirstName, Patronymic, Phone, Email };

/// One entry of a book. Texts are UTF-8.
struct TBookRecord {
    std::string Surname;
    std::string FirstName;
    std::string Patronymic;
    std::string Phone;
    std::string Email;
    std::string Icq;

    std::string &field(BookField which);
    const std::string &field(BookField which) const;

    bool operator==(const TBookRecord &) const = default;
};

using ConfigBytes = std::array<std::uint8_t, kConfigRecordSize>;
using BookRecordBytes = std::array<std::uint8_t, kBookRecordSize>;

/// Reads any 202 bytes; a length byte above 100 reads as 100.
TConfigRecord DecodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes);

/// Refuses (Unencodable, PathTooLong) instead of storing a cut path or a substitute character.
/// The bytes behind each text are zero.
Result<ConfigBytes> EncodeConfigRecord(const TConfigRecord &config);

/// Reads any 546 bytes; a length byte above 90 reads as 90.
TBookRecord DecodeBookRecord(std::span<const std::uint8_t, kBookRecordSize> bytes);

/// Each field is cut to its first 90 characters; a character Windows-1251 cannot hold is
/// refused (Unencodable). The bytes behind each text are zero.
Result<BookRecordBytes> EncodeBookRecord(const TBookRecord &record);

/// EncodeBookRecord into out, for many records at once; out is left unspecified on a refusal.
Result<void> EncodeBookRecordInto(const TBookRecord &record,
                                  std::span<std::uint8_t, kBookRecordSize> out);

/// The rule on required fields: at least one of surname, first name, patronymic and at least
/// one of phone, e-mail, ICQ hold a character (blanks count); six empty texts pass too when
/// sixEmptyAcceptable (the edit page, where saving them deletes the entry).
bool CheckRequiredFields(const TBookRecord &texts, bool sixEmptyAcceptable);

/// The six fields in record order joined by one blank each.
std::string FormatResultLine(const TBookRecord &record);

} // namespace phonebook
