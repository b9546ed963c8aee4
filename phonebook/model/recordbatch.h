#pragma once

#include "model/records.h"
#include "model/result.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace phonebook {

/// Records encoded one after another for a single Storage::AppendBookRecords, added as they
/// come: an import does not know how many there are before it has read them all, and keeping
/// them as texts until then costs more than the write itself.
class BookRecordBatch {
public:
    BookRecordBatch() = default;
    BookRecordBatch(BookRecordBatch &&other) noexcept;
    BookRecordBatch &operator=(BookRecordBatch &&other) noexcept;
    BookRecordBatch(const BookRecordBatch &) = delete;
    BookRecordBatch &operator=(const BookRecordBatch &) = delete;
    ~BookRecordBatch();

    /// Room for count records in all, so that adding them does not move the batch; TooLarge
    /// when there is no memory for it.
    Result<void> Reserve(std::size_t count);

    /// As EncodeBookRecord: each field cut to 90 characters, a text Windows-1251 cannot hold
    /// refused (Unencodable); TooLarge when there is no memory. A refused record leaves the
    /// batch as it was.
    Result<void> Add(const TBookRecord &record);

    /// Adds the record only when every text fits whole: at most 90 characters, each of them one
    /// Windows-1251 holds. False, and the batch as it was, otherwise (or without memory).
    bool AddWhole(const TBookRecord &record);

    std::size_t Count() const { return m_size / kBookRecordSize; }
    std::span<const std::uint8_t> Bytes() const { return {m_data, m_size}; }

private:
    Result<void> growTo(std::size_t bytes);
    bool roomForOne();

    std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace phonebook
