#include "model/fileapi.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace phonebook {

namespace {

template <typename Call> auto retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0)
            return decltype(result)(result);
        if (errno != EINTR)
            return decltype(result)(-errno);
    }
}

void fill(const struct stat &st, FileStat &out)
{
    out.regular = S_ISREG(st.st_mode);
    out.folder = S_ISDIR(st.st_mode);
    out.symlink = S_ISLNK(st.st_mode);
    out.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    out.size = st.st_size;
    out.links = static_cast<std::int64_t>(st.st_nlink);
    out.device = st.st_dev;
    out.inode = st.st_ino;
}

} // namespace

int PosixFileApi::open(const std::string &path, OpenMode mode)
{
    // O_NONBLOCK keeps a FIFO or device put in the data folder from hanging the open; the
    // storage refuses anything that is not a plain file right after.
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
    case OpenMode::ReadWrite:
        flags |= O_RDWR | O_NONBLOCK;
        break;
    case OpenMode::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    case OpenMode::CreateOrTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK;
        break;
    case OpenMode::Folder:
        flags |= O_RDONLY | O_DIRECTORY;
        break;
    case OpenMode::ReadOnly:
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    }
    return retried([&] { return ::open(path.c_str(), flags, 0666); });
}

int PosixFileApi::close(int fd)
{
    // Retrying close after EINTR could close a descriptor opened meanwhile elsewhere.
    return ::close(fd) == 0 ? 0 : -errno;
}

std::int64_t PosixFileApi::pread(int fd, void *buffer, std::size_t size, std::int64_t offset)
{
    return retried([&] { return ::pread(fd, buffer, size, offset); });
}

std::int64_t PosixFileApi::pwrite(int fd, const void *buffer, std::size_t size, std::int64_t offset)
{
    return retried([&] { return ::pwrite(fd, buffer, size, offset); });
}

int PosixFileApi::fstat(int fd, FileStat &out)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -errno;
    fill(st, out);
    return 0;
}

int PosixFileApi::ftruncate(int fd, std::int64_t size)
{
    return retried([&] { return ::ftruncate(fd, size); });
}

int PosixFileApi::fsync(int fd)
{
    return retried([&] { return ::fsync(fd); });
}

int PosixFileApi::lock(int fd)
{
    return retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int PosixFileApi::lstat(const std::string &path, FileStat &out)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return -errno;
    fill(st, out);
    return 0;
}

int PosixFileApi::rename(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int PosixFileApi::unlink(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int PosixFileApi::listFolder(const std::string &path, std::vector<std::string> &names)
{
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return -errno;
    names.clear();
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return -error;
}

std::int64_t PosixFileApi::nextData(int fd, std::int64_t offset)
{
    const off_t at = ::lseek(fd, offset, SEEK_DATA);
    return at < 0 ? -errno : at;
}

int PosixFileApi::link(const std::string &from, const std::string &to)
{
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int PosixFileApi::createUnique(const std::string &prefix, std::string &path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        // O_EXCL: a name taken, also by a symbolic link, is never opened.
        const int fd = retried([&] {
            return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        });
        if (fd != -EEXIST) {
            if (fd >= 0)
                path = std::move(name);
            return fd;
        }
    }
    return -EEXIST;
}

std::int64_t FileApi::fileClock()
{
    // The coarse clock is the one the kernel stamps files with; the fine one can run ahead.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int PosixFileApi::resolveLinks(const std::string &path, std::string &resolved)
{
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return -errno;
    resolved = real;
    std::free(real);
    return 0;
}

FileApi &SystemFileApi()
{
    static PosixFileApi files;
    return files;
}

} // namespace phonebook
