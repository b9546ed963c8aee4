#include "model/storage.h"

#include "model/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

namespace phonebook {

namespace {

constexpr std::string_view kConfigName = "Config.cfg";
// Beside the configuration, so that the rename stays within one file system.
constexpr std::string_view kConfigTempName = "Config.cfg.new";
constexpr std::string_view kBookExtension = ".dm";
constexpr std::string_view kForbiddenNameChars = "\"*/:<>?\\|";
// Records per read of a search: about 68 KiB, a few system calls per megabyte.
constexpr std::int64_t kRecordsPerRead = 128;

StorageError refused(StorageFailure failure) { return StorageError{failure, {}}; }

StorageError systemError(StorageFailure failure, std::int64_t negativeErrno)
{
    return StorageError{failure,
                        std::error_code(static_cast<int>(-negativeErrno), std::generic_category())};
}

StorageError openError(int negativeErrno)
{
    const bool missing = negativeErrno == -ENOENT || negativeErrno == -ENOTDIR;
    return systemError(missing ? StorageFailure::Missing : StorageFailure::CannotOpen,
                       negativeErrno);
}

bool endsWithBookExtension(std::string_view name)
{
    if (name.size() < kBookExtension.size())
        return false;
    // The extension is matched as the wildcard "*.dm" matches on the original's file system.
    const auto tail = name.substr(name.size() - kBookExtension.size());
    return std::equal(tail.begin(), tail.end(), kBookExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

// A descriptor that is closed when it goes out of scope, unless closed by hand first.
class OpenFile {
public:
    // Only plain files: a folder, FIFO or device in the data folder is refused.
    static Result<OpenFile> open(FileApi &files, const std::string &path, OpenMode mode)
    {
        // A zero byte would cut the path short and name some other file.
        if (path.empty() || path.find('\0') != std::string::npos)
            return systemError(StorageFailure::Missing, -ENOENT);
        const int fd = files.open(path, mode);
        if (fd < 0)
            return openError(fd);
        OpenFile file(files, fd);
        FileStat st;
        if (const int rc = files.fstat(fd, st); rc < 0)
            return systemError(StorageFailure::CannotOpen, rc);
        if (!st.regular)
            return refused(StorageFailure::CannotOpen);
        file.m_size = st.size;
        return file;
    }

    OpenFile(OpenFile &&other) noexcept
        : m_files(other.m_files), m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size)
    {
    }
    OpenFile &operator=(OpenFile &&) = delete;
    ~OpenFile()
    {
        if (m_fd >= 0)
            m_files->close(m_fd);
    }

    int fd() const { return m_fd; }
    std::int64_t size() const { return m_size; }
    FileApi &files() const { return *m_files; }

    int close() { return m_files->close(std::exchange(m_fd, -1)); }

private:
    OpenFile(FileApi &files, int fd) : m_files(&files), m_fd(fd) {}

    FileApi *m_files;
    int m_fd;
    std::int64_t m_size = 0;
};

// Reads until size bytes or the end of the file; gives the bytes read or -errno.
std::int64_t readFull(const OpenFile &file, std::uint8_t *buffer, std::size_t size,
                      std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const auto n = file.files().pread(file.fd(), buffer + done, size - done, offset + done);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// Writes all of it, going on after a short write (a full disk writes part, then fails);
// gives 0 or -errno.
std::int64_t writeFull(const OpenFile &file, const std::uint8_t *buffer, std::size_t size,
                       std::int64_t offset)
{
    std::size_t written = 0;
    while (written < size) {
        const auto n =
            file.files().pwrite(file.fd(), buffer + written, size - written, offset + written);
        if (n < 0)
            return n;
        if (n == 0)
            return -ENOSPC;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

std::int32_t wholeRecords(std::int64_t size)
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(size / kBookRecordSize, std::numeric_limits<std::int32_t>::max()));
}

// One record after another from a start index, through a buffer of many records.
class RecordReader {
public:
    RecordReader(const OpenFile &file, std::int64_t startIndex)
        : m_file(file), m_offset(startIndex * kBookRecordSize), m_index(startIndex - 1)
    {
        // No bigger than the book needs, and left uninitialised: it is read into at once.
        const std::int64_t left = std::max<std::int64_t>(file.size() - m_offset, 0);
        m_capacity = static_cast<std::size_t>(std::clamp<std::int64_t>(
            left, kBookRecordSize, kRecordsPerRead * kBookRecordSize));
        m_buffer.reset(new std::uint8_t[m_capacity]);
    }

    // The next record's bytes, or null at the end of the book or on a read failure.
    const std::uint8_t *next()
    {
        if (m_filled - m_pos < static_cast<std::size_t>(kBookRecordSize) && !refill())
            return nullptr;
        const std::uint8_t *record = m_buffer.get() + m_pos;
        m_pos += kBookRecordSize;
        ++m_index;
        return record;
    }

    std::int32_t index() const { return static_cast<std::int32_t>(m_index); }
    const std::optional<StorageError> &error() const { return m_error; }

private:
    bool refill()
    {
        const std::size_t left = m_filled - m_pos;
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, left);
        m_filled = left;
        m_pos = 0;
        while (m_filled < static_cast<std::size_t>(kBookRecordSize)) {
            const auto n = m_file.files().pread(m_file.fd(), m_buffer.get() + m_filled,
                                                m_capacity - m_filled, m_offset);
            if (n < 0) {
                m_error = systemError(StorageFailure::ReadFailed, n);
                return false;
            }
            if (n == 0)
                return false; // a trailing part shorter than a record is no record
            m_filled += static_cast<std::size_t>(n);
            m_offset += n;
        }
        return true;
    }

    const OpenFile &m_file;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_filled = 0;
    std::size_t m_pos = 0;
    std::int64_t m_offset;
    std::int64_t m_index;
    std::optional<StorageError> m_error;
};

bool fieldEquals(const std::uint8_t *record, std::int32_t field, std::string_view value)
{
    const std::uint8_t *at = record + field * (1 + kBookFieldCapacity);
    const std::size_t length = std::min<std::size_t>(at[0], kBookFieldCapacity);
    return length == value.size() && std::memcmp(at + 1, value.data(), length) == 0;
}

TBookRecord decode(const std::uint8_t *record)
{
    return DecodeBookRecord(
        std::span<const std::uint8_t, kBookRecordSize>(record, kBookRecordSize));
}

// The value as stored bytes, or nothing when no stored field can equal it.
std::optional<std::string> storedForm(std::string_view value)
{
    auto bytes = Utf8ToCp1251(value);
    if (bytes && bytes->size() > static_cast<std::size_t>(kBookFieldCapacity))
        return std::nullopt;
    return bytes;
}

// Writes a whole record at the end (index == count). On failure the book is cut back to its
// whole records so that no part of this one stays behind.
Result<void> appendAt(OpenFile &file, std::int32_t count, const BookRecordBytes &bytes)
{
    const std::int64_t offset = std::int64_t{count} * kBookRecordSize;
    const auto rollBack = [&](std::int64_t rc) {
        file.files().ftruncate(file.fd(), offset);
        file.files().fsync(file.fd());
        return systemError(StorageFailure::WriteFailed, rc);
    };
    // Cut back after any failed write, even one said to have written nothing: what a failing
    // device left is not known.
    if (const auto rc = writeFull(file, bytes.data(), bytes.size(), offset); rc < 0)
        return rollBack(rc);
    if (const int rc = file.files().fsync(file.fd()); rc < 0)
        return rollBack(rc);
    // Once synced the record is on disk; a close error then says nothing more about it.
    file.close();
    return {};
}

Result<void> overwriteAt(OpenFile &file, std::int32_t index, const BookRecordBytes &bytes)
{
    const std::int64_t offset = std::int64_t{index} * kBookRecordSize;
    BookRecordBytes old{};
    const auto got = readFull(file, old.data(), old.size(), offset);
    if (got < 0)
        return systemError(StorageFailure::ReadFailed, got);
    if (got != kBookRecordSize)
        return refused(StorageFailure::NoSuchRecord);
    const auto putBack = [&](std::int64_t rc) {
        writeFull(file, old.data(), old.size(), offset);
        file.files().fsync(file.fd());
        return systemError(StorageFailure::WriteFailed, rc);
    };
    if (const auto rc = writeFull(file, bytes.data(), bytes.size(), offset); rc < 0)
        return putBack(rc);
    if (const int rc = file.files().fsync(file.fd()); rc < 0)
        return putBack(rc);
    file.close();
    return {};
}

} // namespace

Storage::Storage(std::string baseFolder, FileApi &files)
    : m_baseFolder(std::move(baseFolder)), m_files(files)
{
}

std::string Storage::DataFolder() const { return m_baseFolder + "/Data"; }

std::string Storage::BookPathFor(std::string_view listedName) const
{
    return DataFolder() + "/" + std::string(listedName);
}

Result<TConfigRecord> Storage::MakeConfig(std::string_view listedName) const
{
    TConfigRecord config{BookPathFor(listedName), std::string(listedName)};
    if (auto bytes = EncodeConfigRecord(config); !bytes)
        return bytes.error();
    return config;
}

Result<TConfigRecord> Storage::ReadConfig() const
{
    auto file =
        OpenFile::open(m_files, DataFolder() + "/" + std::string(kConfigName), OpenMode::ReadWrite);
    if (!file)
        return file.error();
    ConfigBytes bytes{};
    const auto got = readFull(file.value(), bytes.data(), bytes.size(), 0);
    if (got < 0)
        return systemError(StorageFailure::ReadFailed, got);
    if (got < kConfigRecordSize)
        return refused(StorageFailure::ShortConfig);
    return DecodeConfigRecord(bytes);
}

Result<void> Storage::WriteConfig(const TConfigRecord &config) const
{
    const auto bytes = EncodeConfigRecord(config);
    if (!bytes)
        return bytes.error();
    const std::string data = DataFolder();
    const std::string target = data + "/" + std::string(kConfigName);
    const std::string temp = data + "/" + std::string(kConfigTempName);

    // An existing "Config.cfg" that could not be written in place (write-protected, a folder)
    // is left alone, as writing it in place would have failed.
    {
        auto existing = OpenFile::open(m_files, target, OpenMode::ReadWrite);
        if (!existing && existing.error().failure != StorageFailure::Missing)
            return existing.error();
    }

    auto file = OpenFile::open(m_files, temp, OpenMode::CreateOrTruncate);
    if (!file)
        return file.error();
    const auto abandon = [&](std::int64_t rc) {
        m_files.unlink(temp);
        return systemError(StorageFailure::WriteFailed, rc);
    };
    if (const auto rc = writeFull(file.value(), bytes.value().data(), bytes.value().size(), 0);
        rc < 0)
        return abandon(rc);
    if (const int rc = m_files.fsync(file.value().fd()); rc < 0)
        return abandon(rc);
    if (const int rc = file.value().close(); rc < 0)
        return abandon(rc);
    if (const int rc = m_files.rename(temp, target); rc < 0)
        return abandon(rc);

    // The rename is durable only once the folder is synced.
    const int dir = m_files.open(data, OpenMode::Folder);
    if (dir < 0)
        return systemError(StorageFailure::WriteFailed, dir);
    const int synced = m_files.fsync(dir);
    m_files.close(dir);
    if (synced < 0)
        return systemError(StorageFailure::WriteFailed, synced);
    return {};
}

bool Storage::ConfigExists() const
{
    FileStat st;
    return m_files.lstat(DataFolder() + "/" + std::string(kConfigName), st) == 0;
}

Result<void> Storage::DeleteConfig() const
{
    if (const int rc = m_files.unlink(DataFolder() + "/" + std::string(kConfigName)); rc < 0)
        return systemError(StorageFailure::DeleteFailed, rc);
    return {};
}

Result<std::vector<std::string>> Storage::ListBooks() const
{
    std::vector<std::string> names;
    if (const int rc = m_files.listFolder(DataFolder(), names); rc < 0)
        return rc == -ENOENT || rc == -ENOTDIR ? systemError(StorageFailure::Missing, rc)
                                               : systemError(StorageFailure::ReadFailed, rc);
    std::erase_if(names, [](const std::string &name) {
        return !endsWithBookExtension(name) || name == kConfigName;
    });
    return names;
}

Result<void> Storage::CreateBook(std::string_view name) const
{
    if (name.empty() || name.find_first_of(kForbiddenNameChars) != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return refused(StorageFailure::BadName);
    // A name the configuration could not hold could never be chosen.
    if (!CanStoreText(name))
        return refused(StorageFailure::Unencodable);
    const std::string path = DataFolder() + "/" + std::string(name) + std::string(kBookExtension);
    const int fd = m_files.open(path, OpenMode::CreateNew);
    if (fd < 0)
        return fd == -EEXIST ? systemError(StorageFailure::AlreadyExists, fd) : openError(fd);
    if (const int rc = m_files.close(fd); rc < 0) {
        m_files.unlink(path);
        return systemError(StorageFailure::WriteFailed, rc);
    }
    return {};
}

Result<void> Storage::DeleteBook(std::string_view listedName) const
{
    // A listed name is one entry of the data folder, never a path leading out of it.
    if (listedName.empty() || listedName == "." || listedName == ".." ||
        listedName.find('/') != std::string_view::npos ||
        listedName.find('\0') != std::string_view::npos)
        return refused(StorageFailure::BadName);
    if (const int rc = m_files.unlink(BookPathFor(listedName)); rc < 0)
        return systemError(StorageFailure::DeleteFailed, rc);
    return {};
}

Result<std::int32_t> Storage::RecordCount(const std::string &bookPath) const
{
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    return wholeRecords(file.value().size());
}

Result<TBookRecord> Storage::ReadBookRecord(const std::string &bookPath, std::int32_t index) const
{
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    if (index < 0)
        return refused(StorageFailure::NoSuchRecord);
    BookRecordBytes bytes{};
    const auto got =
        readFull(file.value(), bytes.data(), bytes.size(), std::int64_t{index} * kBookRecordSize);
    if (got < 0)
        return systemError(StorageFailure::ReadFailed, got);
    if (got != kBookRecordSize)
        return refused(StorageFailure::NoSuchRecord);
    return DecodeBookRecord(bytes);
}

Result<void> Storage::WriteBookRecord(const std::string &bookPath, std::int32_t index,
                                      const TBookRecord &record) const
{
    const auto bytes = EncodeBookRecord(record);
    if (!bytes)
        return bytes.error();
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    const std::int32_t count = wholeRecords(file.value().size());
    if (index < 0 || index > count)
        return refused(StorageFailure::NoSuchRecord);
    if (index == count)
        return appendAt(file.value(), count, bytes.value());
    return overwriteAt(file.value(), index, bytes.value());
}

Result<void> Storage::AppendBookRecord(const std::string &bookPath, const TBookRecord &record) const
{
    const auto bytes = EncodeBookRecord(record);
    if (!bytes)
        return bytes.error();
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    return appendAt(file.value(), wholeRecords(file.value().size()), bytes.value());
}

SearchOutcome Storage::SearchBook(const std::string &bookPath, SearchField field,
                                  std::string_view value) const
{
    SearchOutcome outcome;
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file) {
        outcome.error = file.error();
        return outcome;
    }
    outcome.opened = true;
    const auto wanted = storedForm(value);
    if (!wanted)
        return outcome;
    // Compared as stored bytes: the code page maps bytes to characters one to one, and only
    // the records that match are converted.
    RecordReader reader(file.value(), 0);
    while (const std::uint8_t *record = reader.next()) {
        if (fieldEquals(record, static_cast<std::int32_t>(field), *wanted))
            outcome.lines.push_back(FormatResultLine(decode(record)));
    }
    outcome.error = reader.error();
    return outcome;
}

Result<std::optional<FoundRecord>> Storage::FindBySurname(const std::string &bookPath,
                                                          std::string_view surname,
                                                          std::int32_t startIndex) const
{
    auto file = OpenFile::open(m_files, bookPath, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    const auto wanted = storedForm(surname);
    if (!wanted)
        return std::optional<FoundRecord>();
    RecordReader reader(file.value(), std::max(startIndex, std::int32_t{0}));
    while (const std::uint8_t *record = reader.next()) {
        if (fieldEquals(record, static_cast<std::int32_t>(BookField::Surname), *wanted))
            return std::optional<FoundRecord>(FoundRecord{reader.index(), decode(record)});
    }
    if (reader.error())
        return *reader.error();
    return std::optional<FoundRecord>();
}

} // namespace phonebook
