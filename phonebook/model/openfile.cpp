#include "model/openfile.h"

#include <cerrno>

namespace phonebook::detail {

StorageError refused(StorageFailure failure)
{
    return StorageError{failure, {}};
}

StorageError systemError(StorageFailure failure, std::int64_t negativeErrno)
{
    return StorageError{failure,
                        std::error_code(static_cast<int>(-negativeErrno), std::generic_category())};
}

StorageError openError(std::int64_t negativeErrno)
{
    const bool missing = negativeErrno == -ENOENT || negativeErrno == -ENOTDIR;
    return systemError(missing ? StorageFailure::Missing : StorageFailure::CannotOpen,
                       negativeErrno);
}

bool unusablePath(const std::string &path)
{
    // A zero byte would cut the path short and name some other file.
    return path.empty() || path.find('\0') != std::string::npos;
}

Result<OpenFile> OpenFile::open(FileApi &files, const std::string &path, OpenMode mode)
{
    if (unusablePath(path))
        return systemError(StorageFailure::Missing, -ENOENT);
    const int fd = files.open(path, mode);
    if (fd < 0)
        return openError(fd);
    OpenFile file(files, fd);
    if (const int rc = files.fstat(fd, file.m_stat); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    if (!file.m_stat.regular)
        return refused(StorageFailure::CannotOpen);
    return file;
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        m_files->close(m_fd);
}

std::int64_t readFull(const OpenFile &file, std::uint8_t *buffer, std::size_t size,
                      std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const auto n = file.files().pread(file.fd(), buffer + done, size - done,
                                          offset + static_cast<std::int64_t>(done));
        if (n < 0)
            return n;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t writeFull(const OpenFile &file, const std::uint8_t *buffer, std::size_t size,
                       std::int64_t offset)
{
    std::size_t written = 0;
    while (written < size) {
        const auto n = file.files().pwrite(file.fd(), buffer + written, size - written,
                                           offset + static_cast<std::int64_t>(written));
        if (n < 0)
            return n;
        if (n == 0)
            return -ENOSPC;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace phonebook::detail
