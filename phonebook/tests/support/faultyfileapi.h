#pragma once

#include "model/fileapi.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace phonebook {

/// For tests: the real file operations, with faults put in on purpose. Calls are counted from
/// the last reset(); a fault fails the n-th call (once, or it and every later call) with an
/// errno of choice. A failing write can first let part of its bytes through, as a write cut
/// short by a crash does, and a budget of free space makes growing writes run out of room as
/// on a full disk (a short write, then ENOSPC).
class FaultyFileApi final : public FileApi {
public:
    explicit FaultyFileApi(FileApi &real = SystemFileApi());

    /// No faults, no space limit, the count of calls back to 0.
    void reset();
    /// Fail call number n (1 = the next call) with error; persistent fails every later call too.
    void failAt(std::int64_t n, bool persistent, int error = EIO);
    /// How many bytes a failing pwrite writes before it fails.
    void setTornBytes(std::size_t bytes) { m_tornBytes = bytes; }
    /// Bytes that writes may add to files before the disk is full; nothing means no limit.
    void setFreeSpace(std::optional<std::int64_t> bytes) { m_freeSpace = bytes; }

    /// Every createUnique fails with error (0: none), as in a folder where no file can be made;
    /// tests run as root, whom write-protection does not stop. Not cleared by reset().
    void refuseCreation(int error) { m_refuseCreation = error; }

    std::int64_t calls() const { return m_calls; }
    std::int64_t faultsInjected() const { return m_faults; }
    /// The name of each call since reset(), a failed one marked with a "!".
    const std::vector<std::string> &log() const { return m_log; }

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
    /// Passed through uncounted and never failed: only a hint.
    std::int64_t nextData(int fd, std::int64_t offset) override
    {
        return m_real.nextData(fd, offset);
    }
    int link(const std::string &from, const std::string &to) override;
    int createUnique(const std::string &prefix, std::string &path) override;
    /// Passed through uncounted and never failed, as the clock and the links are no file call.
    std::int64_t fileClock() override { return m_real.fileClock(); }
    int resolveLinks(const std::string &path, std::string &resolved) override
    {
        return m_real.resolveLinks(path, resolved);
    }

private:
    // 0 when this call goes through, else the negative errno it fails with.
    int enter(const char *name);

    FileApi &m_real;
    std::int64_t m_calls = 0;
    std::int64_t m_faults = 0;
    std::int64_t m_failAt = 0;
    bool m_persistent = false;
    int m_error = EIO;
    std::size_t m_tornBytes = 0;
    std::optional<std::int64_t> m_freeSpace;
    std::vector<std::string> m_log;
    int m_refuseCreation = 0;
};

} // namespace phonebook
