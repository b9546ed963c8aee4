#pragma once

#include "model/records.h"
#include "model/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace phonebook {

/// Records encoded one after another for a single Storage::AppendBookRecords, added as they
/// come: an import does not know how many there are before it has read them all, and keeping
/// them as texts until then costs more than the write itself. The bytes may lie in several
/// blocks (batches filled side by side and joined), each of whole records.
class BookRecordBatch {
public:
    BookRecordBatch() = default;
    BookRecordBatch(BookRecordBatch &&other) noexcept;
    BookRecordBatch &operator=(BookRecordBatch &&other) noexcept;
    BookRecordBatch(const BookRecordBatch &) = delete;
    BookRecordBatch &operator=(const BookRecordBatch &) = delete;
    ~BookRecordBatch();

    /// Room for count more records, so that adding them does not move the batch; TooLarge
    /// when there is no memory for it.
    Result<void> Reserve(std::size_t count);

    /// As EncodeBookRecord: each field cut to 90 characters, a text Windows-1251 cannot hold
    /// refused (Unencodable); TooLarge when there is no memory. A refused record leaves the
    /// batch as it was.
    Result<void> Add(const TBookRecord &record);

    /// Adds the record only when every text fits whole: at most 90 characters, each of them one
    /// Windows-1251 holds. False, and the batch as it was, otherwise (or without memory).
    bool AddWhole(const TBookRecord &record);

    /// The records of other after these, without copying them; other is left empty.
    void Append(BookRecordBatch &&other);

    std::size_t Count() const;
    /// The bytes of the record at index (below Count()).
    BookRecordBytes Record(std::size_t index) const;
    /// The bytes in order, block by block.
    std::vector<std::span<const std::uint8_t>> Parts() const;

private:
    struct Block {
        std::uint8_t *data = nullptr;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };

    Result<void> growTo(std::size_t bytes);
    bool roomForOne();
    void release();

    std::vector<Block> m_blocks; // records are added to the last one
};

} // namespace phonebook
