#include "tests/support/faultyfileapi.h"

#include <algorithm>

namespace phonebook {

FaultyFileApi::FaultyFileApi(FileApi &real) : m_real(real) {}

void FaultyFileApi::reset()
{
    m_calls = 0;
    m_faults = 0;
    m_failAt = 0;
    m_persistent = false;
    m_error = EIO;
    m_tornBytes = 0;
    m_freeSpace.reset();
    m_log.clear();
}

void FaultyFileApi::failAt(std::int64_t n, bool persistent, int error)
{
    m_failAt = m_calls + n;
    m_persistent = persistent;
    m_error = error;
}

int FaultyFileApi::enter(const char *name)
{
    ++m_calls;
    const bool fails =
        m_failAt > 0 && (m_calls == m_failAt || (m_persistent && m_calls > m_failAt));
    m_log.push_back(fails ? std::string(name) + "!" : std::string(name));
    if (!fails)
        return 0;
    ++m_faults;
    return -m_error;
}

int FaultyFileApi::open(const std::string &path, OpenMode mode)
{
    if (const int rc = enter("open"))
        return rc;
    return m_real.open(path, mode);
}

int FaultyFileApi::close(int fd)
{
    const int rc = enter("close");
    // The descriptor is gone even when close reports an error, as on Linux.
    const int real = m_real.close(fd);
    return rc ? rc : real;
}

std::int64_t FaultyFileApi::pread(int fd, void *buffer, std::size_t size, std::int64_t offset)
{
    if (const int rc = enter("pread"))
        return rc;
    return m_real.pread(fd, buffer, size, offset);
}

std::int64_t FaultyFileApi::pwrite(int fd, const void *buffer, std::size_t size,
                                   std::int64_t offset)
{
    if (const int rc = enter("pwrite")) {
        if (m_tornBytes > 0)
            m_real.pwrite(fd, buffer, std::min(size, m_tornBytes), offset);
        return rc;
    }
    if (!m_freeSpace)
        return m_real.pwrite(fd, buffer, size, offset);
    FileStat st;
    if (const int rc = m_real.fstat(fd, st); rc < 0)
        return rc;
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    const std::int64_t growth = std::max<std::int64_t>(0, end - std::max(st.size, offset));
    if (growth <= *m_freeSpace) {
        const auto n = m_real.pwrite(fd, buffer, size, offset);
        if (n > 0)
            *m_freeSpace -= std::max<std::int64_t>(0, offset + n - std::max(st.size, offset));
        return n;
    }
    // What fits goes in; a write that fits nothing fails as on a full disk.
    const std::int64_t fits = std::max<std::int64_t>(0, st.size - offset) + *m_freeSpace;
    if (fits <= 0) {
        ++m_faults;
        m_log.back() += "!";
        return -ENOSPC;
    }
    const auto n = m_real.pwrite(fd, buffer, static_cast<std::size_t>(fits), offset);
    if (n > 0)
        *m_freeSpace -= std::max<std::int64_t>(0, offset + n - std::max(st.size, offset));
    return n;
}

int FaultyFileApi::fstat(int fd, FileStat &out)
{
    if (const int rc = enter("fstat"))
        return rc;
    return m_real.fstat(fd, out);
}

int FaultyFileApi::ftruncate(int fd, std::int64_t size)
{
    if (const int rc = enter("ftruncate"))
        return rc;
    FileStat st;
    const bool known = m_freeSpace && m_real.fstat(fd, st) == 0;
    const int rc = m_real.ftruncate(fd, size);
    if (rc == 0 && known && size < st.size)
        *m_freeSpace += st.size - size;
    return rc;
}

int FaultyFileApi::fsync(int fd)
{
    if (const int rc = enter("fsync"))
        return rc;
    return m_real.fsync(fd);
}

int FaultyFileApi::lock(int fd)
{
    if (const int rc = enter("lock"))
        return rc;
    return m_real.lock(fd);
}

int FaultyFileApi::lstat(const std::string &path, FileStat &out)
{
    if (const int rc = enter("lstat"))
        return rc;
    return m_real.lstat(path, out);
}

int FaultyFileApi::rename(const std::string &from, const std::string &to)
{
    if (const int rc = enter("rename"))
        return rc;
    return m_real.rename(from, to);
}

int FaultyFileApi::unlink(const std::string &path)
{
    if (const int rc = enter("unlink"))
        return rc;
    return m_real.unlink(path);
}

int FaultyFileApi::listFolder(const std::string &path, std::vector<std::string> &names)
{
    if (const int rc = enter("listFolder"))
        return rc;
    return m_real.listFolder(path, names);
}

int FaultyFileApi::link(const std::string &from, const std::string &to)
{
    if (const int rc = enter("link"))
        return rc;
    return m_real.link(from, to);
}

int FaultyFileApi::createUnique(const std::string &prefix, std::string &path)
{
    if (const int rc = enter("createUnique"))
        return rc;
    if (m_refuseCreation)
        return -m_refuseCreation;
    return m_real.createUnique(prefix, path);
}

} // namespace phonebook
