#include "model/storage.h"

#include "model/bookundo.h"
#include "model/cp1251.h"
#include "model/openfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

namespace phonebook {

using namespace detail;

namespace {

// Beside the configuration, so that the rename stays within one file system.
constexpr std::string_view kConfigTempName = "Config.cfg.new";
// Records per read of a search: about 68 KiB, a few system calls per megabyte.
constexpr std::int64_t kRecordsPerRead = 128;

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

// Record positions are 32-bit: a record beyond the last such index cannot be reached, and the
// count given out stops there. Writing at the end still uses the book's true length.
std::int32_t reachableRecords(std::int64_t size)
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
        m_capacity = static_cast<std::size_t>(
            std::clamp<std::int64_t>(left, kBookRecordSize, kRecordsPerRead * kBookRecordSize));
        m_buffer.reset(new std::uint8_t[m_capacity]);
    }

    // The next record's bytes, or null at the end of the book (or of the reachable records)
    // or on a read failure.
    const std::uint8_t *next()
    {
        if (m_index + 1 >= std::numeric_limits<std::int32_t>::max())
            return nullptr;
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

// A book, opened after any write that failed on it earlier has been undone.
Result<OpenFile> openBook(FileApi &files, const std::string &bookPath)
{
    if (unusablePath(bookPath))
        return systemError(StorageFailure::Missing, -ENOENT);
    if (auto recovered = RecoverBook(files, bookPath); !recovered)
        return recovered.error();
    return OpenFile::open(files, bookPath, OpenMode::ReadWrite);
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

    // The rename is durable once the folder is synced. The new file is in place already, so,
    // as SQLite does, a folder that cannot be opened or synced does not undo the save.
    if (const int dir = m_files.open(data, OpenMode::Folder); dir >= 0) {
        m_files.fsync(dir);
        m_files.close(dir);
    }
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
    // Nothing is written to a new book, so a failing close cannot lose anything of it.
    m_files.close(fd);
    return {};
}

Result<void> Storage::DeleteBook(std::string_view listedName) const
{
    // A listed name is one entry of the data folder, never a path leading out of it.
    if (listedName.empty() || listedName == "." || listedName == ".." ||
        listedName.find('/') != std::string_view::npos ||
        listedName.find('\0') != std::string_view::npos)
        return refused(StorageFailure::BadName);
    const std::string path = BookPathFor(listedName);
    if (const int rc = m_files.unlink(path); rc < 0)
        return systemError(StorageFailure::DeleteFailed, rc);
    // What a failed write left for this book would only mislead a later book of the name.
    m_files.unlink(UndoPathFor(path));
    return {};
}

Result<std::int32_t> Storage::RecordCount(const std::string &bookPath) const
{
    auto file = openBook(m_files, bookPath);
    if (!file)
        return file.error();
    return reachableRecords(file.value().size());
}

Result<TBookRecord> Storage::ReadBookRecord(const std::string &bookPath, std::int32_t index) const
{
    auto file = openBook(m_files, bookPath);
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
    auto file = openBook(m_files, bookPath);
    if (!file)
        return file.error();
    const std::int64_t count = file.value().size() / kBookRecordSize;
    if (index < 0 || index > count)
        return refused(StorageFailure::NoSuchRecord);
    return GuardedWrite(file.value(), bookPath, std::int64_t{index} * kBookRecordSize,
                        bytes.value());
}

Result<void> Storage::AppendBookRecord(const std::string &bookPath, const TBookRecord &record) const
{
    const auto bytes = EncodeBookRecord(record);
    if (!bytes)
        return bytes.error();
    auto file = openBook(m_files, bookPath);
    if (!file)
        return file.error();
    // Over a trailing part shorter than a record, if there is one.
    return GuardedWrite(file.value(), bookPath,
                        file.value().size() / kBookRecordSize * kBookRecordSize, bytes.value());
}

SearchOutcome Storage::SearchBook(const std::string &bookPath, SearchField field,
                                  std::string_view value) const
{
    SearchOutcome outcome;
    auto file = openBook(m_files, bookPath);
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
    auto file = openBook(m_files, bookPath);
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
