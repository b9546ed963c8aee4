#pragma once

// Inside the storage only: a descriptor that closes itself, whole reads and writes, and the
// mapping of errno codes to failures.

#include "model/fileapi.h"
#include "model/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace phonebook::detail {

StorageError refused(StorageFailure failure);
StorageError systemError(StorageFailure failure, std::int64_t negativeErrno);
/// Missing for a name or folder that does not exist, else CannotOpen.
StorageError openError(std::int64_t negativeErrno);

/// An open plain file, closed when it goes out of scope unless closed by hand first.
class OpenFile {
public:
    /// Refuses a folder, FIFO or device, and a path that could name no file.
    static Result<OpenFile> open(FileApi &files, const std::string &path, OpenMode mode);
    /// Takes over a descriptor opened by hand; stat() is then left empty.
    static OpenFile adopt(FileApi &files, int fd) { return OpenFile(files, fd); }

    OpenFile(OpenFile &&other) noexcept
        : m_files(other.m_files), m_fd(std::exchange(other.m_fd, -1)), m_stat(other.m_stat)
    {
    }
    OpenFile &operator=(OpenFile &&) = delete;
    ~OpenFile();

    int fd() const { return m_fd; }
    /// As it was when opened.
    const FileStat &stat() const { return m_stat; }
    std::int64_t size() const { return m_stat.size; }
    FileApi &files() const { return *m_files; }

    int close() { return m_files->close(std::exchange(m_fd, -1)); }
    /// Reads stat() afresh (another process may have changed the file); 0 or -errno.
    int restat() { return m_files->fstat(m_fd, m_stat); }

private:
    OpenFile(FileApi &files, int fd) : m_files(&files), m_fd(fd) {}

    FileApi *m_files;
    int m_fd;
    FileStat m_stat;
};

/// A path that names no file at all: empty, or cut short by a zero byte.
bool unusablePath(const std::string &path);

/// Reads until size bytes or the end of the file; gives the bytes read or -errno.
std::int64_t readFull(const OpenFile &file, std::uint8_t *buffer, std::size_t size,
                      std::int64_t offset);

/// Writes all of it, going on after a short write (a full disk writes part, then fails);
/// gives 0 or -errno.
std::int64_t writeFull(const OpenFile &file, const std::uint8_t *buffer, std::size_t size,
                       std::int64_t offset);

} // namespace phonebook::detail
