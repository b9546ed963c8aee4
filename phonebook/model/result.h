#pragma once

#include <optional>
#include <system_error>
#include <utility>
#include <variant>

namespace phonebook {

/// What went wrong in a storage operation; the window picks the message.
enum class StorageFailure {
    Missing,     ///< the file or the data folder does not exist (a path that names no file)
    CannotOpen,  ///< it cannot be opened for reading and writing (rights, a folder, no plain file)
    ShortConfig, ///< "Config.cfg" is shorter than one record
    ReadFailed,
    WriteFailed,   ///< also a full disk: system == std::errc::no_space_on_device
    NoSuchRecord,  ///< an index outside the book
    Unencodable,   ///< a text holds a character that Windows-1251 cannot store
    PathTooLong,   ///< BookPath or BookName does not fit in 100 bytes
    BadName,       ///< a book name that is empty or holds a forbidden character
    AlreadyExists, ///< a book of that name exists already
    DeleteFailed,
    RecordChanged, ///< the record is no longer the one read: the book was changed from outside
    TooLarge,      ///< a file bigger than it can sanely be
    AmbiguousName, ///< a name not in UTF-8 reads as the name of another file of the folder
};

struct StorageError {
    StorageFailure failure;
    /// The platform's own report, when it gave one (its message() is the platform's description);
    /// empty for failures the storage itself decides.
    std::error_code system;

    bool operator==(const StorageError &) const = default;
};

/// A value or the reason there is none.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(StorageError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const StorageError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, StorageError> m_state;
};

/// Success, or the reason of the failure.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(StorageError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const StorageError &error() const { return m_error.value(); }

private:
    std::optional<StorageError> m_error;
};

} // namespace phonebook
