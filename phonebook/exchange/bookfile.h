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
/// and lists every fault. Fails (Missing, CannotOpen, ReadFailed) when it cannot be read.
Result<BookCheck> CheckBook(const std::string &bookPath);

/// Calls each with the index and the 546 bytes of every whole record, in file order, reading
/// the file in large pieces. Opened for reading only; see ExportBook for the way through the
/// storage first.
Result<void> ScanBook(const std::string &bookPath,
                      const std::function<void(std::int32_t, const std::uint8_t *)> &each);

/// Whether a path names anything at all (a file, a folder, a dangling link).
bool PathExists(const std::string &path);

/// Makes an empty file at path; fails (AlreadyExists, Missing, CannotOpen) and touches nothing
/// when there is one.
Result<void> CreateEmptyBook(const std::string &bookPath);

} // namespace phonebook::exchange
