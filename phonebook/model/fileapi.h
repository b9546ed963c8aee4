#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phonebook {

enum class OpenMode {
    ReadWrite,        ///< an existing file, for reading and writing
    CreateNew,        ///< a new empty file; fails with EEXIST when the name is taken
    CreateOrTruncate, ///< a new file, or an existing one emptied; symbolic links are not followed
    Folder,           ///< a folder, only to sync it
    ReadOnly,         ///< an existing file, for reading only
};

struct FileStat {
    bool regular = false;
    bool folder = false;
    std::int64_t size = 0;
    std::int64_t links = 0; ///< 0 once the file has been deleted while open
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0; ///< the modification time, in nanoseconds since 1970
    bool symlink = false;        ///< from lstat only
};

/// The file operations the storage uses, one call each. Every call gives 0 (or a descriptor, or
/// a byte count) on success and -errno on failure. Tests put a fault-injecting implementation
/// in place of the real one.
class FileApi {
public:
    virtual ~FileApi() = default;

    virtual int open(const std::string &path, OpenMode mode) = 0;
    virtual int close(int fd) = 0;
    /// Bytes read (0 at the end of the file), at most size.
    virtual std::int64_t pread(int fd, void *buffer, std::size_t size, std::int64_t offset) = 0;
    /// Bytes written, which may be fewer than size (a full disk).
    virtual std::int64_t pwrite(int fd, const void *buffer, std::size_t size,
                                std::int64_t offset) = 0;
    virtual int fstat(int fd, FileStat &out) = 0;
    virtual int ftruncate(int fd, std::int64_t size) = 0;
    virtual int fsync(int fd) = 0;
    /// An exclusive advisory lock on the open file, without waiting: -EWOULDBLOCK when another
    /// open of the file holds it. Released when the descriptor is closed.
    virtual int lock(int fd) = 0;
    /// The entry itself, a symbolic link not followed.
    virtual int lstat(const std::string &path, FileStat &out) = 0;
    virtual int rename(const std::string &from, const std::string &to) = 0;
    virtual int unlink(const std::string &path) = 0;
    /// The names of a folder's entries in the order the file system gives them, without "."
    /// and "..".
    virtual int listFolder(const std::string &path, std::vector<std::string> &names) = 0;
    /// Where the next bytes that are not a hole begin at or after offset (SEEK_DATA); -ENXIO
    /// when only a hole follows. A hint: without it every byte is taken to be data.
    virtual std::int64_t nextData(int fd, std::int64_t offset)
    {
        (void)fd;
        return offset;
    }
    /// A second name for a file; -EEXIST when the new name is taken, which is never replaced.
    virtual int link(const std::string &from, const std::string &to)
    {
        (void)from;
        (void)to;
        return -ENOSYS;
    }
    /// A new empty file, for reading and writing, at prefix followed by a few characters
    /// chosen so that the name is free (never an existing file opened); its path goes to path.
    virtual int createUnique(const std::string &prefix, std::string &path)
    {
        (void)prefix;
        (void)path;
        return -ENOSYS;
    }
    /// The clock the file system stamps modification times with, in nanoseconds since 1970: a
    /// time taken from it is never later than the stamp of a write made after it.
    virtual std::int64_t fileClock();
    /// The path with every symbolic link in it followed, or -errno.
    virtual int resolveLinks(const std::string &path, std::string &resolved)
    {
        resolved = path;
        return 0;
    }
};

/// The real file system (POSIX calls, retried on EINTR).
class PosixFileApi final : public FileApi {
public:
    int open(const std::string &path, OpenMode mode) override;
    int close(int fd) override;
    std::int64_t pread(int fd, void *buffer, std::size_t size, std::int64_t offset) override;
    std::int64_t pwrite(int fd, const void *buffer, std::size_t size, std::int64_t offset) override;
    int fstat(int fd, FileStat &out) override;
    int ftruncate(int fd, std::int64_t size) override;
    int fsync(int fd) override;
    int lock(int fd) override;
    int lstat(const std::string &path, FileStat &out) override;
    int rename(const std::string &from, const std::string &to) override;
    int unlink(const std::string &path) override;
    int listFolder(const std::string &path, std::vector<std::string> &names) override;
    std::int64_t nextData(int fd, std::int64_t offset) override;
    int link(const std::string &from, const std::string &to) override;
    int createUnique(const std::string &prefix, std::string &path) override;
    int resolveLinks(const std::string &path, std::string &resolved) override;
};

/// One shared instance of the real file system.
FileApi &SystemFileApi();

} // namespace phonebook
