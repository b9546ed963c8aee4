#include "exchange/bookfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

namespace phonebook::exchange {

namespace {

// About 1 MiB of whole records a read.
constexpr std::int64_t kRecordsPerRead = 1920;
// As long as a write waits for another copy's write to the same book.
constexpr auto kLockWait = std::chrono::milliseconds(2000);

StorageError fromErrno(StorageFailure failure, int error)
{
    return StorageError{failure, std::error_code(error, std::generic_category())};
}

StorageError openFailure(int error)
{
    return fromErrno(error == ENOENT || error == ENOTDIR ? StorageFailure::Missing
                                                         : StorageFailure::CannotOpen,
                     error);
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string &path)
    {
        do
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        while (m_fd < 0 && errno == EINTR);
        m_error = m_fd < 0 ? errno : 0;
    }
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// The size of an open plain file; a folder, FIFO or device is refused as the storage does.
Result<std::int64_t> plainFileSize(const ReadOnlyFile &file)
{
    if (file.fd() < 0)
        return openFailure(file.error());
    struct stat st {};
    if (::fstat(file.fd(), &st) < 0)
        return fromErrno(StorageFailure::ReadFailed, errno);
    if (!S_ISREG(st.st_mode))
        return fromErrno(StorageFailure::CannotOpen, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t readFull(int fd, std::uint8_t *buffer, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// The book's lock taken shared, so that no write is half-way while it is read: waits for
// one as long as a write would, then fails WriteFailed (EWOULDBLOCK), the "busy" case.
Result<void> lockShared(const ReadOnlyFile &file)
{
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(file.fd(), LOCK_SH | LOCK_NB) == 0)
            return {};
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return fromErrno(StorageFailure::WriteFailed, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Result<std::int64_t> scan(const ReadOnlyFile &file,
                          const std::function<void(std::int32_t, const std::uint8_t *)> &each)
{
    if (const auto type = plainFileSize(file); !type)
        return type.error();
    if (auto locked = lockShared(file); !locked)
        return locked.error();
    // Read afresh under the lock: a write may have ended while this waited.
    const auto size = plainFileSize(file);
    if (!size)
        return size.error();
    const std::int64_t records = size.value() / kBookRecordSize;
    const std::int64_t perRead = std::clamp<std::int64_t>(records, 1, kRecordsPerRead);
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[perRead * kBookRecordSize]);
    std::int64_t index = 0;
    while (index < records) {
        const std::int64_t want = std::min(perRead, records - index);
        const std::int64_t got =
            readFull(file.fd(), buffer.get(), want * kBookRecordSize, index * kBookRecordSize);
        if (got < 0)
            return fromErrno(StorageFailure::ReadFailed, static_cast<int>(-got));
        const std::int64_t whole = got / kBookRecordSize;
        for (std::int64_t i = 0; i < whole; ++i)
            each(static_cast<std::int32_t>(index + i), buffer.get() + i * kBookRecordSize);
        index += whole;
        if (whole < want)
            break; // the file was cut while it was read
    }
    return size.value();
}

} // namespace

Result<void> ScanBook(const std::string &bookPath,
                      const std::function<void(std::int32_t, const std::uint8_t *)> &each)
{
    const ReadOnlyFile file(bookPath);
    if (auto scanned = scan(file, each); !scanned)
        return scanned.error();
    return {};
}

Result<BookCheck> CheckBook(const std::string &bookPath)
{
    BookCheck check;
    const ReadOnlyFile file(bookPath);
    const auto scanned = scan(file, [&](std::int32_t index, const std::uint8_t *record) {
        ++check.records;
        bool blank = true;
        for (int f = 0; f < kBookFieldCount; ++f) {
            const std::uint8_t *field = record + f * (1 + kBookFieldCapacity);
            const int length = field[0];
            blank = blank && length == 0;
            if (length > kBookFieldCapacity) {
                check.problems.push_back({FieldProblem::Kind::LengthAboveCapacity, index,
                                          static_cast<BookField>(f), length, 0});
                continue;
            }
            const auto nonZero = std::count_if(field + 1 + length, field + 1 + kBookFieldCapacity,
                                               [](std::uint8_t b) { return b != 0; });
            if (nonZero > 0)
                check.problems.push_back({FieldProblem::Kind::BytesBehindText, index,
                                          static_cast<BookField>(f), length,
                                          static_cast<std::int32_t>(nonZero)});
        }
        check.blankRecords += blank;
    });
    if (!scanned)
        return scanned.error();
    check.size = scanned.value();
    check.trailingBytes = static_cast<std::int32_t>(check.size % kBookRecordSize);
    check.undoLeft = PathExists(bookPath + ".undo");
    return check;
}

bool PathExists(const std::string &path)
{
    return PathLookup(path) == 0;
}

int PathLookup(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Result<void> CreateEmptyBook(const std::string &bookPath, BookIdentity *made)
{
    const int fd = ::open(bookPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? fromErrno(StorageFailure::AlreadyExists, errno)
                               : openFailure(errno);
    struct stat st {};
    if (made && ::fstat(fd, &st) == 0)
        *made = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    ::close(fd);
    return {};
}

bool RemoveIfStillEmpty(const std::string &bookPath, const BookIdentity &made)
{
    const int fd = ::open(bookPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    int locked;
    while (
        (locked = ::flock(fd, LOCK_EX | LOCK_NB)) < 0 &&
        (errno == EINTR || (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline)))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    struct stat st {
    }, named{};
    // Under the lock, no write can add to it between the check and the removal; the name
    // must still be this very file, with nothing in it.
    if (locked == 0 && ::fstat(fd, &st) == 0 && ::lstat(bookPath.c_str(), &named) == 0 &&
        st.st_size == 0 && st.st_nlink == 1 &&
        static_cast<std::uint64_t>(st.st_dev) == made.device &&
        static_cast<std::uint64_t>(st.st_ino) == made.inode && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino)
        removed = ::unlink(bookPath.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace phonebook::exchange
