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
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

BookRecordBatch &BookRecordBatch::operator=(BookRecordBatch &&other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

BookRecordBatch::~BookRecordBatch()
{
    std::free(m_data);
}

Result<void> BookRecordBatch::growTo(std::size_t bytes)
{
    const std::size_t capacity = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // Aligned to the large page at first; a block this large is mapped on its own, so growing
    // it later moves pages, not bytes.
    auto *grown = static_cast<std::uint8_t *>(m_data ? std::realloc(m_data, capacity)
                                                     : std::aligned_alloc(kLargePage, capacity));
    if (!grown)
        return StorageError{StorageFailure::TooLarge, {}};
    m_data = grown;
    m_capacity = capacity;
#ifdef MADV_HUGEPAGE
    // A fault per small page of a fresh buffer costs as much as writing it; a hint only.
    const auto start = reinterpret_cast<std::uintptr_t>(m_data);
    const std::uintptr_t from = (start + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t to = (start + m_capacity) / kLargePage * kLargePage;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
    return {};
}

Result<void> BookRecordBatch::Reserve(std::size_t count)
{
    if (count > (std::size_t{1} << 40) / kBookRecordSize)
        return StorageError{StorageFailure::TooLarge, {}};
    const std::size_t bytes = count * kBookRecordSize;
    return bytes <= m_capacity ? Result<void>() : growTo(bytes);
}

bool BookRecordBatch::roomForOne()
{
    return m_capacity - m_size >= kBookRecordSize ||
           growTo(std::max(m_capacity * 2, m_size + kBookRecordSize)).ok();
}

Result<void> BookRecordBatch::Add(const TBookRecord &record)
{
    if (!roomForOne())
        return StorageError{StorageFailure::TooLarge, {}};
    // Each record fills all its bytes, so the room is not cleared before.
    const auto encoded = EncodeBookRecordInto(
        record, std::span<std::uint8_t, kBookRecordSize>(m_data + m_size, kBookRecordSize));
    if (!encoded)
        return encoded;
    m_size += kBookRecordSize;
    return {};
}

bool BookRecordBatch::AddWhole(const TBookRecord &record)
{
    if (!roomForOne())
        return false;
    std::uint8_t *const out = m_data + m_size;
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
    m_size += kBookRecordSize;
    return true;
}

} // namespace phonebook
