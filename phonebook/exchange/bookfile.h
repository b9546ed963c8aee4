#pragma once

#include "model/records.h"
#include "model/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace phonebook::exchange {

/// One fault of a record's field.
struct FieldProblem {
    enum class Kind {
        LengthAboveCapacity, ///< the length byte says more than 90 (read as 90)
        BytesBehindText,     ///< bytes other than zero between the text and the end of the field
    };
    Kind kind = Kind::LengthAboveCapacity;
    std::int32_t record = 0; ///< from 0
    BookField field = BookField::Surname;
    std::int32_t length = 0;       ///< the length byte
    std::int32_t nonZeroBytes = 0; ///< for BytesBehindText: how many

    bool operator==(const FieldProblem &) const = default;
};

struct BookCheck {
    std::int64_t size = 0;
    std::int32_t records = 0;
    std::int32_t blankRecords = 0;
    /// Bytes after the last whole record (a part shorter than a record).
    std::int32_t trailingBytes = 0;
    /// "<book>.undo" is there: a write failed and was not put back yet; the storage puts it
    /// back when it next opens the book.
    bool undoLeft = false;
    std::vector<FieldProblem> problems;

    bool sound() const { return trailingBytes == 0 && !undoLeft && problems.empty(); }
};

/// Reads the book file as it is (opened for reading only, nothing written, nothing put back)
/// and lists every fault. Fails (Missing, CannotOpen, ReadFailed) when it cannot be read, and
/// WriteFailed (EWOULDBLOCK) when a write holds it longer than a write would wait.
Result<BookCheck> CheckBook(const std::string &bookPath);

/// Calls each with the index and the 546 bytes of every whole record, in file order, reading
/// the file in large pieces. Opened for reading only, under the book's lock taken shared, so
/// that what is read is a state the book had (fails as CheckBook); see ExportBook for the way
/// through the storage first.
Result<void> ScanBook(const std::string &bookPath,
                      const std::function<void(std::int32_t, const std::uint8_t *)> &each);

/// Whether a path names anything at all (a file, a folder, a dangling link).
bool PathExists(const std::string &path);
/// 0 when it does, else the errno of the lookup: ENOENT or ENOTDIR says there is nothing,
/// anything else that it could not be told.
int PathLookup(const std::string &path);
/// Whether two paths lead to the one file, links followed.
bool SameFile(const std::string &a, const std::string &b);

/// Which file a name led to.
struct BookIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

/// Makes an empty file at path, and tells which one in made; fails (AlreadyExists, Missing,
/// CannotOpen) and touches nothing when there is one.
Result<void> CreateEmptyBook(const std::string &bookPath, BookIdentity *made = nullptr);

/// Deletes the book made by CreateEmptyBook, under its lock, only when the name still leads to
/// that file and it is still empty: another writer may have confirmed records in it meanwhile.
bool RemoveIfStillEmpty(const std::string &bookPath, const BookIdentity &made);

} // namespace phonebook::exchange
