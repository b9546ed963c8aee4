#include "model/storage.h"

#include "model/bookundo.h"
#include "model/cp1251.h"
#include "model/openfile.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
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
constexpr std::string_view kConfigTempPrefix = "Config.cfg.new-";
// Records per read of a search: about 68 KiB, a few system calls per megabyte.
constexpr std::int64_t kRecordsPerRead = 128;

// "Config.cfg" written over in place, for a folder where no new file can be made: the record
// first and then the rest cut off, so that a failure part-way leaves as much of the old file
// as it can; every step checked, synced.
Result<void> rewriteInPlace(const OpenFile &file, const ConfigBytes &bytes)
{
    if (const auto rc = writeFull(file, bytes.data(), bytes.size(), 0); rc < 0)
        return systemError(StorageFailure::WriteFailed, rc);
    if (file.size() > kConfigRecordSize) {
        if (const int rc = file.files().ftruncate(file.fd(), kConfigRecordSize); rc < 0)
            return systemError(StorageFailure::WriteFailed, rc);
    }
    if (const int rc = file.files().fsync(file.fd()); rc < 0)
        return systemError(StorageFailure::WriteFailed, rc);
    return {};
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

} // namespace

Storage::Storage(std::string baseFolder, FileApi &files)
    : m_baseFolder(std::move(baseFolder)), m_files(files)
{
}

std::string Storage::DataFolder() const
{
    return m_baseFolder + "/Data";
}

std::string Storage::BookPathFor(std::string_view listedName) const
{
    return DataFolder() + "/" + std::string(listedName);
}

std::string Storage::ResolveBookPath(const std::string &bookPath) const
{
    FileStat entry;
    if (m_files.lstat(bookPath, entry) == 0)
        return bookPath;
    const auto stored = Utf8ToCp1251(bookPath);
    if (!stored || *stored == bookPath)
        return bookPath;
    if (m_files.lstat(*stored, entry) == 0)
        return *stored;
    // The folder as it is named now, in UTF-8, and the file's name as stored.
    const auto slash = bookPath.rfind('/');
    if (slash != std::string::npos) {
        const std::string mixed =
            bookPath.substr(0, slash + 1) + *Utf8ToCp1251(bookPath.substr(slash + 1));
        if (m_files.lstat(mixed, entry) == 0)
            return mixed;
    }
    return bookPath;
}

// The file a book's name leads to: a symbolic link followed to its target, beside which the
// undo file of every write through it lives.
std::string Storage::bookFileFor(const std::string &bookPath) const
{
    const std::string path = ResolveBookPath(bookPath);
    FileStat entry;
    std::string target;
    if (m_files.lstat(path, entry) == 0 && entry.symlink && m_files.resolveLinks(path, target) == 0)
        return target;
    return path;
}

void Storage::noteSetAside(std::vector<StaleUndo> &setAside) const
{
    for (StaleUndo &stale : setAside)
        m_notices.setAside.push_back(std::move(stale));
}

void Storage::noteUnprotected(const std::string &path) const
{
    if (m_toldUnprotected.insert(path).second)
        m_notices.unprotected.push_back(path);
}

Result<void> Storage::guardedWrite(const OpenFile &book, const std::string &path,
                                   std::int64_t offset,
                                   std::span<const std::span<const std::uint8_t>> parts) const
{
    GuardedWrite write(book, path, offset);
    auto written = write.WriteOnce(parts);
    if (write.Unprotected())
        noteUnprotected(path);
    return written;
}

// Any write that failed on the book earlier is undone first, where no write holds it now.
Result<OpenFile> Storage::openForReading(const std::string &bookPath) const
{
    if (unusablePath(bookPath))
        return systemError(StorageFailure::Missing, -ENOENT);
    const std::string path = bookFileFor(bookPath);
    std::vector<StaleUndo> setAside;
    auto recovered = RecoverBeforeReading(m_files, path, setAside);
    noteSetAside(setAside);
    if (!recovered)
        return recovered.error();
    return OpenFile::open(m_files, path, OpenMode::ReadWrite);
}

// Locked, any failed write undone, and its size read afresh.
Result<OpenFile> Storage::openForWriting(const std::string &bookPath, std::string &path) const
{
    if (unusablePath(bookPath))
        return systemError(StorageFailure::Missing, -ENOENT);
    path = bookFileFor(bookPath);
    auto file = OpenFile::open(m_files, path, OpenMode::ReadWrite);
    if (!file)
        return file.error();
    if (auto locked = LockBook(file.value(), true); !locked)
        return locked.error();
    std::vector<StaleUndo> setAside;
    auto recovered = RecoverBook(file.value(), path, setAside);
    noteSetAside(setAside);
    if (!recovered)
        return recovered.error();
    // A name in another folder would look for the undo file of a write through it in vain.
    if (!AllLinksIn(m_files, path, file.value().stat()))
        return systemError(StorageFailure::WriteFailed, -EMLINK);
    return file;
}

Result<TConfigRecord> Storage::MakeConfig(std::string_view listedName) const
{
    const std::string text = FileNameText(listedName);
    if (text != listedName) {
        FileStat entry;
        if (m_files.lstat(BookPathFor(text), entry) != -ENOENT)
            return refused(StorageFailure::AmbiguousName);
    }
    TConfigRecord config{BookPathFor(text), text};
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

    // An existing "Config.cfg" that could not be written in place (write-protected, a folder)
    // is left alone, as writing it in place would have failed.
    auto existing = OpenFile::open(m_files, target, OpenMode::ReadWrite);
    if (!existing && existing.error().failure != StorageFailure::Missing)
        return existing.error();

    // Saves of the configuration take turns on the data folder's lock: under it, a temporary
    // of the configuration's name is no other save's, only one a killed save left.
    const int dir = m_files.open(data, OpenMode::Folder);
    const OpenFile folder = OpenFile::adopt(m_files, dir);
    if (dir >= 0) {
        if (auto locked = lockFolder(folder); !locked)
            return locked;
        dropStaleConfigTemporaries(data);
    }

    // A fresh name: a file there already (a leftover, or a link to some other file) is never
    // opened, so never written through.
    std::string temp;
    const int fd = m_files.createUnique(data + "/" + std::string(kConfigTempPrefix), temp);
    if (fd < 0) {
        if (existing && (fd == -EACCES || fd == -EPERM || fd == -EROFS))
            return rewriteInPlace(existing.value(), bytes.value());
        return openError(fd);
    }
    OpenFile file = OpenFile::adopt(m_files, fd);
    const auto abandon = [&](std::int64_t rc) {
        m_files.unlink(temp);
        return systemError(StorageFailure::WriteFailed, rc);
    };
    if (const auto rc = writeFull(file, bytes.value().data(), bytes.value().size(), 0); rc < 0)
        return abandon(rc);
    if (const int rc = m_files.fsync(file.fd()); rc < 0)
        return abandon(rc);
    if (const int rc = file.close(); rc < 0)
        return abandon(rc);
    if (const int rc = m_files.rename(temp, target); rc < 0)
        return abandon(rc);

    // The rename is durable once the folder is synced. The new file is in place already, so,
    // as SQLite does, a folder that cannot be opened or synced does not undo the save.
    if (dir >= 0)
        m_files.fsync(dir);
    return {};
}

// Waits for another copy's save as a write waits for another copy's write.
Result<void> Storage::lockFolder(const OpenFile &folder) const
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBookLockWaitMs);
    for (;;) {
        const int rc = m_files.lock(folder.fd());
        if (rc == 0)
            return {};
        if (rc != -EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return systemError(StorageFailure::WriteFailed, rc);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// What killed saves left: files of the temporaries' names holding one record, or nothing.
void Storage::dropStaleConfigTemporaries(const std::string &data) const
{
    std::vector<std::string> names;
    if (m_files.listFolder(data, names) < 0)
        return;
    for (const std::string &name : names) {
        if (!name.starts_with(kConfigTempPrefix) || name.size() != kConfigTempPrefix.size() + 8)
            continue;
        FileStat entry;
        const std::string path = data + "/" + name;
        if (m_files.lstat(path, entry) == 0 && entry.regular && entry.links == 1 &&
            (entry.size == kConfigRecordSize || entry.size == 0))
            m_files.unlink(path);
    }
}

bool Storage::ConfigExists() const
{
    FileStat st;
    const int rc = m_files.lstat(DataFolder() + "/" + std::string(kConfigName), st);
    // Only a missing file locks the book's buttons; a check that fails could be wrong.
    return rc != -ENOENT && rc != -ENOTDIR;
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
    const std::string file = std::string(name) + std::string(kBookExtension);
    // A book named in Windows-1251 that reads as this name is this book: a twin in UTF-8
    // would take its place in the list and hide its records.
    if (auto books = ListBooks()) {
        for (const std::string &listed : books.value()) {
            if (listed != file && FileNameText(listed) == file)
                return systemError(StorageFailure::AlreadyExists, -EEXIST);
        }
    }
    const std::string path = DataFolder() + "/" + file;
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
    // What a failed write left for this book would only mislead a later book of the name;
    // a file of someone else's under that name stays.
    DropUndoOf(m_files, path);
    return {};
}

Result<std::int32_t> Storage::RecordCount(const std::string &bookPath) const
{
    auto file = openForReading(bookPath);
    if (!file)
        return file.error();
    return reachableRecords(file.value().size());
}

Result<TBookRecord> Storage::ReadBookRecord(const std::string &bookPath, std::int32_t index) const
{
    auto file = openForReading(bookPath);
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
    std::string path;
    auto file = openForWriting(bookPath, path);
    if (!file)
        return file.error();
    const std::int64_t count = file.value().size() / kBookRecordSize;
    if (index < 0 || index > count)
        return refused(StorageFailure::NoSuchRecord);
    const std::span<const std::uint8_t> one[] = {bytes.value()};
    return guardedWrite(file.value(), path, std::int64_t{index} * kBookRecordSize, one);
}

Result<void> Storage::AppendBookRecord(const std::string &bookPath, const TBookRecord &record) const
{
    return AppendBookRecords(bookPath, std::span(&record, 1));
}

Result<void> Storage::AppendBookRecords(const std::string &bookPath,
                                        std::span<const TBookRecord> records) const
{
    BookRecordBatch batch;
    if (auto reserved = batch.Reserve(records.size()); !reserved)
        return reserved;
    for (const TBookRecord &record : records) {
        if (auto added = batch.Add(record); !added)
            return added;
    }
    return AppendBookRecords(bookPath, batch);
}

Result<void> Storage::AppendBookRecords(const std::string &bookPath,
                                        const BookRecordBatch &batch) const
{
    std::string path;
    auto file = openForWriting(bookPath, path);
    if (!file)
        return file.error();
    if (batch.Count() == 0)
        return {};
    // Over a trailing part shorter than a record, if there is one.
    return guardedWrite(file.value(), path, file.value().size() / kBookRecordSize * kBookRecordSize,
                        batch.Parts());
}

Result<void>
Storage::AppendBookRecordsInPieces(const std::string &bookPath,
                                   const std::function<Result<bool>(BookRecordBatch &)> &next) const
{
    std::string path;
    auto file = openForWriting(bookPath, path);
    if (!file)
        return file.error();
    // Over a trailing part shorter than a record, if there is one. Left without a Commit,
    // the write puts the book back.
    GuardedWrite write(file.value(), path, file.value().size() / kBookRecordSize * kBookRecordSize);
    for (;;) {
        BookRecordBatch piece;
        auto more = next(piece);
        if (!more)
            return more.error();
        if (!more.value())
            break;
        auto added = write.Add(piece.Parts());
        if (write.Unprotected())
            noteUnprotected(path);
        if (!added)
            return added;
    }
    return write.Commit();
}

Result<void> Storage::ReplaceBookRecord(const std::string &bookPath, std::int32_t index,
                                        const TBookRecord &expected,
                                        const TBookRecord &record) const
{
    const auto bytes = EncodeBookRecord(record);
    if (!bytes)
        return bytes.error();
    std::string path;
    auto file = openForWriting(bookPath, path);
    if (!file)
        return file.error();
    // Under the lock, so that no other copy of the program changes it between check and write.
    if (index < 0 || index >= file.value().size() / kBookRecordSize)
        return refused(StorageFailure::RecordChanged);
    BookRecordBytes now{};
    const auto got =
        readFull(file.value(), now.data(), now.size(), std::int64_t{index} * kBookRecordSize);
    if (got < 0)
        return systemError(StorageFailure::ReadFailed, got);
    if (got != kBookRecordSize || DecodeBookRecord(now) != expected)
        return refused(StorageFailure::RecordChanged);
    const std::span<const std::uint8_t> one[] = {bytes.value()};
    return guardedWrite(file.value(), path, std::int64_t{index} * kBookRecordSize, one);
}

Result<std::vector<std::uint8_t>> Storage::ReadDataFile(std::string_view name,
                                                        std::int64_t maxBytes) const
{
    // Read-only and without waiting: a FIFO opens at once and is refused as no plain file.
    auto file = OpenFile::open(m_files, DataFolder() + "/" + std::string(name), OpenMode::ReadOnly);
    if (!file)
        return file.error();
    if (file.value().size() > maxBytes)
        return refused(StorageFailure::TooLarge);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.value().size()));
    const auto got = readFull(file.value(), bytes.data(), bytes.size(), 0);
    if (got < 0)
        return systemError(StorageFailure::ReadFailed, got);
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

SearchOutcome Storage::SearchBook(const std::string &bookPath, SearchField field,
                                  std::string_view value) const
{
    SearchOutcome outcome;
    auto file = openForReading(bookPath);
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
        if (fieldEquals(record, static_cast<std::int32_t>(field), *wanted)) {
            if (outcome.lineCount++ > 0)
                outcome.text += '\n';
            outcome.text += FormatResultLine(decode(record));
        }
    }
    outcome.error = reader.error();
    return outcome;
}

Result<std::optional<FoundRecord>> Storage::FindBySurname(const std::string &bookPath,
                                                          std::string_view surname,
                                                          std::int32_t startIndex) const
{
    auto file = openForReading(bookPath);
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
