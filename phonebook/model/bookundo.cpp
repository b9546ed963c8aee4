#include "model/bookundo.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace phonebook::detail {

namespace {

// magic, device, inode, offset, kind, the record as it was, checksum
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kDeviceAt = 8;
constexpr std::size_t kInodeAt = 16;
constexpr std::size_t kOffsetAt = 24;
constexpr std::size_t kKindAt = 32;
constexpr std::size_t kOldAt = 33;
constexpr std::size_t kChecksumAt = kOldAt + kBookRecordSize;
constexpr std::size_t kUndoSize = kChecksumAt + 8;
constexpr char kMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '1', '\n'};

enum class UndoKind : std::uint8_t {
    CutBack = 0, ///< the write was at the end: cut the book back to offset
    PutBack = 1, ///< the write was over a record: put the old one back
};

using UndoImage = std::array<std::uint8_t, kUndoSize>;

struct Undo {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t offset = 0;
    UndoKind kind = UndoKind::CutBack;
    BookRecordBytes old{};
};

void put64(UndoImage &image, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get64(const UndoImage &image, std::size_t at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t{image[at + i]} << (8 * i);
    return value;
}

// FNV-1a: enough to tell a whole undo file from one torn while it was written.
std::uint64_t checksum(const UndoImage &image)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < kChecksumAt; ++i)
        hash = (hash ^ image[i]) * 1099511628211ull;
    return hash;
}

UndoImage encode(const Undo &undo)
{
    UndoImage image{};
    std::memcpy(image.data() + kMagicAt, kMagic, sizeof kMagic);
    put64(image, kDeviceAt, undo.device);
    put64(image, kInodeAt, undo.inode);
    put64(image, kOffsetAt, static_cast<std::uint64_t>(undo.offset));
    image[kKindAt] = static_cast<std::uint8_t>(undo.kind);
    std::memcpy(image.data() + kOldAt, undo.old.data(), undo.old.size());
    put64(image, kChecksumAt, checksum(image));
    return image;
}

std::optional<Undo> decode(const UndoImage &image)
{
    if (std::memcmp(image.data() + kMagicAt, kMagic, sizeof kMagic) != 0 ||
        get64(image, kChecksumAt) != checksum(image) || image[kKindAt] > 1)
        return std::nullopt;
    Undo undo;
    undo.device = get64(image, kDeviceAt);
    undo.inode = get64(image, kInodeAt);
    undo.offset = static_cast<std::int64_t>(get64(image, kOffsetAt));
    undo.kind = static_cast<UndoKind>(image[kKindAt]);
    std::memcpy(undo.old.data(), image.data() + kOldAt, undo.old.size());
    return undo;
}

// Puts the book back as the undo says and syncs it; gives 0 or -errno.
std::int64_t apply(const OpenFile &book, std::int64_t size, const Undo &undo)
{
    FileApi &files = book.files();
    if (undo.kind == UndoKind::CutBack) {
        if (size > undo.offset) {
            if (const int rc = files.ftruncate(book.fd(), undo.offset); rc < 0)
                return rc;
        }
    } else if (undo.offset >= 0 && undo.offset + kBookRecordSize <= size) {
        if (const auto rc = writeFull(book, undo.old.data(), undo.old.size(), undo.offset); rc < 0)
            return rc;
    }
    return files.fsync(book.fd());
}

} // namespace

std::string UndoPathFor(const std::string &bookPath)
{
    return bookPath + ".undo";
}

Result<void> RecoverBook(FileApi &files, const std::string &bookPath)
{
    const std::string path = UndoPathFor(bookPath);
    FileStat entry;
    if (const int rc = files.lstat(path, entry); rc < 0)
        return rc == -ENOENT || rc == -ENOTDIR ? Result<void>()
                                               : systemError(StorageFailure::CannotOpen, rc);
    if (!entry.regular)
        return {}; // not one of ours
    auto undoFile = OpenFile::open(files, path, OpenMode::ReadWrite);
    if (!undoFile)
        return undoFile.error().failure == StorageFailure::Missing ? Result<void>()
                                                                   : undoFile.error();
    const OpenFile &held = undoFile.value();
    if (const int rc = files.lock(held.fd()); rc < 0)
        return rc == -EWOULDBLOCK ? Result<void>() : systemError(StorageFailure::CannotOpen, rc);
    // Between the lookup and the lock its writer may have finished and deleted it.
    FileStat now;
    if (const int rc = files.fstat(held.fd(), now); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    if (now.links == 0)
        return {};

    UndoImage image{};
    const auto got = readFull(held, image.data(), image.size(), 0);
    if (got < 0)
        return systemError(StorageFailure::CannotOpen, got);
    const auto undo = got == static_cast<std::int64_t>(image.size()) ? decode(image) : std::nullopt;
    if (undo) {
        auto book = OpenFile::open(files, bookPath, OpenMode::ReadWrite);
        if (book) {
            // An undo file of a book since replaced by another file says nothing about this one.
            const FileStat &st = book.value().stat();
            if (st.device == undo->device && st.inode == undo->inode) {
                if (const auto rc = apply(book.value(), st.size, *undo); rc < 0)
                    return systemError(StorageFailure::CannotOpen, rc);
            }
        } else if (book.error().failure != StorageFailure::Missing) {
            return book.error();
        }
    }
    // A torn undo file was never finished, so the book was never touched.
    if (const int rc = files.unlink(path); rc < 0 && rc != -ENOENT)
        return systemError(StorageFailure::CannotOpen, rc);
    return {};
}

Result<void> GuardedWrite(const OpenFile &book, const std::string &bookPath, std::int64_t offset,
                          std::span<const std::uint8_t> bytes)
{
    FileApi &files = book.files();
    Undo undo;
    undo.device = book.stat().device;
    undo.inode = book.stat().inode;
    undo.offset = offset;
    undo.kind = offset + kBookRecordSize <= book.size() ? UndoKind::PutBack : UndoKind::CutBack;
    if (undo.kind == UndoKind::PutBack && bytes.size() != kBookRecordSize)
        return refused(StorageFailure::NoSuchRecord); // only one record is ever written over
    if (undo.kind == UndoKind::PutBack) {
        const auto got = readFull(book, undo.old.data(), undo.old.size(), offset);
        if (got < 0)
            return systemError(StorageFailure::ReadFailed, got);
        if (got != kBookRecordSize)
            return refused(StorageFailure::NoSuchRecord);
    }

    // CreateNew: an undo file there already belongs to a write in progress elsewhere. In a
    // folder we may not create files in, the book is still written (as it always could be),
    // and a failure is then only put back at once.
    const std::string path = UndoPathFor(bookPath);
    const int fd = files.open(path, OpenMode::CreateNew);
    const bool withUndoFile = fd >= 0;
    if (!withUndoFile && fd != -EACCES && fd != -EPERM)
        return systemError(StorageFailure::WriteFailed, fd);
    const OpenFile held = OpenFile::adopt(files, fd);
    if (withUndoFile) {
        const UndoImage image = encode(undo);
        const auto abandon = [&](std::int64_t rc) {
            files.unlink(path);
            return systemError(StorageFailure::WriteFailed, rc);
        };
        if (const int rc = files.lock(held.fd()); rc < 0)
            return abandon(rc);
        if (const auto rc = writeFull(held, image.data(), image.size(), 0); rc < 0)
            return abandon(rc);
        if (const int rc = files.fsync(held.fd()); rc < 0)
            return abandon(rc);
    }

    // From here the book changes. Put it back at once where possible; else the undo file,
    // left in place, puts it back at its next opening.
    const auto putBack = [&](std::int64_t rc) {
        if (apply(book, offset + static_cast<std::int64_t>(bytes.size()), undo) == 0 &&
            withUndoFile)
            files.unlink(path);
        return systemError(StorageFailure::WriteFailed, rc);
    };
    if (const auto rc = writeFull(book, bytes.data(), bytes.size(), offset); rc < 0)
        return putBack(rc);
    if (const int rc = files.fsync(book.fd()); rc < 0)
        return putBack(rc);
    if (!withUndoFile)
        return {};
    // Deleting the undo file confirms the write.
    if (const int rc = files.unlink(path); rc < 0)
        return putBack(rc);
    return {};
}

} // namespace phonebook::detail
