#include "model/recordbatch.h"

#include "model/cp1251.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace phonebook {

namespace {

// The large page of x86-64 and arm64 systems; elsewhere only a rounding.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

} // namespace

BookRecordBatch::BookRecordBatch(BookRecordBatch &&other) noexcept
    : m_blocks(std::exchange(other.m_blocks, {}))
{
}

BookRecordBatch &BookRecordBatch::operator=(BookRecordBatch &&other) noexcept
{
    if (this != &other) {
        release();
        m_blocks = std::exchange(other.m_blocks, {});
    }
    return *this;
}

BookRecordBatch::~BookRecordBatch()
{
    release();
}

void BookRecordBatch::release()
{
    for (const Block &block : m_blocks)
        std::free(block.data);
    m_blocks.clear();
}

Result<void> BookRecordBatch::growTo(std::size_t bytes)
{
    if (m_blocks.empty())
        m_blocks.emplace_back();
    Block &block = m_blocks.back();
    // A large block in whole large pages, aligned to them at first; such a block is mapped on
    // its own, so growing it later moves pages, not bytes. A small one as it is.
    const bool large = bytes >= kLargePage;
    const std::size_t capacity = large ? (bytes + kLargePage - 1) / kLargePage * kLargePage : bytes;
    auto *grown = static_cast<std::uint8_t *>(block.data ? std::realloc(block.data, capacity)
                                              : large    ? std::aligned_alloc(kLargePage, capacity)
                                                         : std::malloc(capacity));
    if (!grown)
        return StorageError{StorageFailure::TooLarge, {}};
    block.data = grown;
    block.capacity = capacity;
#ifdef MADV_HUGEPAGE
    // A fault per small page of a fresh buffer costs as much as writing it; a hint only.
    const auto start = reinterpret_cast<std::uintptr_t>(block.data);
    const std::uintptr_t from = (start + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t to = (start + block.capacity) / kLargePage * kLargePage;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
    return {};
}

Result<void> BookRecordBatch::Reserve(std::size_t count)
{
    if (count > (std::size_t{1} << 40) / kBookRecordSize)
        return StorageError{StorageFailure::TooLarge, {}};
    const std::size_t used = m_blocks.empty() ? 0 : m_blocks.back().size;
    const std::size_t room = m_blocks.empty() ? 0 : m_blocks.back().capacity - used;
    const std::size_t bytes = count * kBookRecordSize;
    return bytes <= room ? Result<void>() : growTo(used + bytes);
}

void BookRecordBatch::Append(BookRecordBatch &&other)
{
    for (Block &block : other.m_blocks) {
        if (block.size > 0)
            m_blocks.push_back(std::exchange(block, {}));
    }
    other.release();
}

std::size_t BookRecordBatch::Count() const
{
    std::size_t bytes = 0;
    for (const Block &block : m_blocks)
        bytes += block.size;
    return bytes / kBookRecordSize;
}

BookRecordBytes BookRecordBatch::Record(std::size_t index) const
{
    BookRecordBytes bytes{};
    std::size_t at = index * kBookRecordSize;
    for (const Block &block : m_blocks) {
        if (at < block.size) {
            std::memcpy(bytes.data(), block.data + at, kBookRecordSize);
            break;
        }
        at -= block.size;
    }
    return bytes;
}

std::vector<std::span<const std::uint8_t>> BookRecordBatch::Parts() const
{
    std::vector<std::span<const std::uint8_t>> parts;
    for (const Block &block : m_blocks) {
        if (block.size > 0)
            parts.emplace_back(block.data, block.size);
    }
    return parts;
}

bool BookRecordBatch::roomForOne()
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().size >= kBookRecordSize)
        return true;
    const Block last = m_blocks.empty() ? Block{} : m_blocks.back();
    return growTo(std::max(last.capacity * 2, last.size + kBookRecordSize)).ok();
}

Result<void> BookRecordBatch::Add(const TBookRecord &record)
{
    if (!roomForOne())
        return StorageError{StorageFailure::TooLarge, {}};
    Block &block = m_blocks.back();
    // Each record fills all its bytes, so the room is not cleared before.
    const auto encoded = EncodeBookRecordInto(
        record, std::span<std::uint8_t, kBookRecordSize>(block.data + block.size, kBookRecordSize));
    if (!encoded)
        return encoded;
    block.size += kBookRecordSize;
    return {};
}

bool BookRecordBatch::AddWhole(const TBookRecord &record)
{
    if (!roomForOne())
        return false;
    Block &block = m_blocks.back();
    std::uint8_t *const out = block.data + block.size;
    for (int f = 0; f < kBookFieldCount; ++f) {
        std::uint8_t *field = out + f * (1 + kBookFieldCapacity);
        const auto length =
            Utf8ToCp1251Into(record.field(static_cast<BookField>(f)),
                             reinterpret_cast<char *>(field + 1), kBookFieldCapacity);
        if (!length || *length > static_cast<std::size_t>(kBookFieldCapacity))
            return false;
        field[0] = static_cast<std::uint8_t>(*length);
        std::memset(field + 1 + *length, 0, kBookFieldCapacity - *length);
    }
    block.size += kBookRecordSize;
    return true;
}

} // namespace phonebook
