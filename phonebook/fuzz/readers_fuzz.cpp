// Any bytes as "Config.cfg" and as a book: the readers never crash, every text they give can
// be written back, and a record written back reads the same again.

#include "model/cp1251.h"
#include "model/records.h"
#include "model/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace phonebook;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Files held in memory, for reading only: the same storage code as on disk, without a disk
// write per input.
class MemoryFiles final : public FileApi {
public:
    std::map<std::string, std::string> files;

    int open(const std::string &path, OpenMode mode) override
    {
        if (mode != OpenMode::ReadWrite)
            return -EROFS;
        const auto it = files.find(path);
        if (it == files.end())
            return -ENOENT;
        m_open[m_next] = &it->second;
        return m_next++;
    }
    int close(int fd) override { return m_open.erase(fd) ? 0 : -EBADF; }
    std::int64_t pread(int fd, void *buffer, std::size_t size, std::int64_t offset) override
    {
        const std::string &data = *m_open.at(fd);
        if (offset >= static_cast<std::int64_t>(data.size()))
            return 0;
        const std::size_t n = std::min(size, data.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, data.data() + offset, n);
        return static_cast<std::int64_t>(n);
    }
    std::int64_t pwrite(int, const void *, std::size_t, std::int64_t) override { return -EROFS; }
    int fstat(int fd, FileStat &out) override
    {
        out = FileStat{true, false, static_cast<std::int64_t>(m_open.at(fd)->size())};
        return 0;
    }
    int ftruncate(int, std::int64_t) override { return -EROFS; }
    int fsync(int) override { return 0; }
    int lock(int) override { return 0; }
    int lstat(const std::string &path, FileStat &out) override
    {
        const auto it = files.find(path);
        if (it == files.end())
            return -ENOENT;
        out = FileStat{true, false, static_cast<std::int64_t>(it->second.size())};
        return 0;
    }
    int rename(const std::string &, const std::string &) override { return -EROFS; }
    int unlink(const std::string &) override { return -EROFS; }
    int listFolder(const std::string &, std::vector<std::string> &) override { return -ENOENT; }

    bool allClosed() const { return m_open.empty(); }

private:
    std::map<int, std::string *> m_open;
    int m_next = 3;
};

void checkRecord(const TBookRecord &record)
{
    for (int f = 0; f < kBookFieldCount; ++f) {
        const auto bytes = Utf8ToCp1251(record.field(static_cast<BookField>(f)));
        check(bytes && bytes->size() <= static_cast<std::size_t>(kBookFieldCapacity));
    }
    const auto encoded = EncodeBookRecord(record);
    check(encoded.ok());
    check(DecodeBookRecord(encoded.value()) == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemoryFiles files;
    const Storage storage("/fuzz", files);
    const std::string book = storage.BookPathFor("fuzz.dm");
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    files.files[storage.DataFolder() + "/Config.cfg"] = bytes;
    files.files[book] = bytes;

    const auto config = storage.ReadConfig();
    check(config.ok() == (size >= static_cast<std::size_t>(kConfigRecordSize)));
    if (config) {
        const auto again = EncodeConfigRecord(config.value());
        check(again.ok());
        check(DecodeConfigRecord(again.value()) == config.value());
        // The path read may name anything; the book operations only fail on it.
        (void)storage.RecordCount(config.value().BookPath);
    }

    const auto count = storage.RecordCount(book);
    check(count.ok() && count.value() == static_cast<std::int32_t>(size / kBookRecordSize));
    std::string surname;
    for (std::int32_t i = 0; i < count.value(); ++i) {
        const auto record = storage.ReadBookRecord(book, i);
        check(record.ok());
        checkRecord(record.value());
        if (i == 0)
            surname = record.value().Surname;
    }
    check(!storage.ReadBookRecord(book, count.value()).ok());

    const auto outcome = storage.SearchBook(book, SearchField::Surname, surname);
    check(outcome.opened && !outcome.error);
    check(outcome.lineCount <= static_cast<std::size_t>(count.value()));
    check(count.value() == 0 || outcome.lineCount > 0);
    check((outcome.lineCount == 0) == outcome.text.empty());
    const auto found = storage.FindBySurname(book, surname, 0);
    check(found.ok() && found.value().has_value() == (count.value() > 0));
    if (found.value())
        check(found.value()->index == 0 && found.value()->record.Surname == surname);
    // Every operation closes what it opened.
    check(files.allClosed());
    return 0;
}
