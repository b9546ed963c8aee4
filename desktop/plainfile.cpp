#include "desktop/plainfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

std::optional<PlainFileFailure> readPlainFile(const QString &path, qint64 maxBytes,
                                              QByteArray &bytes)
{
    using Failure = PlainFileFailure;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Failure::Missing : Failure::CannotOpen;
    struct stat info {};
    std::optional<Failure> failure;
    if (::fstat(fd, &info) != 0)
        failure = Failure::CannotOpen;
    else if (!S_ISREG(info.st_mode))
        failure = Failure::NotRegularFile;
    else if (info.st_size > maxBytes)
        failure = Failure::TooLarge;
    else {
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return failure;
}

} // namespace desktop
