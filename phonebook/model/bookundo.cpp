#include "model/bookundo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <xxhash.h>

namespace phonebook::detail {

namespace {

// The undo file: a header, the old bytes of the range written (those of the book before the
// write; fewer than the new ones at the end of the book), the new bytes packed, a checksum of
// all before it. Numbers are little-endian 64-bit. The new bytes go cell by cell, a cell being
// one field of a record (cells counted from the offset, the last one maybe shorter): a byte n,
// then the cell's first n bytes; the rest of the cell is zero. Records leave most of each field
// zero, so an import of many records writes and syncs a fraction of their bytes twice, while
// the undo still knows every new byte, and judges a torn or zero-filled write byte by byte.
// The header also holds a digest of the book's bytes next to the range, and the time taken
// just before the write, which the book's modification time is held against: a torn write
// leaves it within the write's own span, a later copy or restore leaves it outside.
constexpr char kMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '4', '\n'};
// Every layout of ours begins "DMUNDO", a digit, a line end; only the one above is read.
constexpr std::size_t kOursPrefix = 6;
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kDeviceAt = 8;
constexpr std::size_t kInodeAt = 16;
constexpr std::size_t kOldSizeAt = 24;
constexpr std::size_t kOffsetAt = 32;
constexpr std::size_t kOldLengthAt = 40;
constexpr std::size_t kNewLengthAt = 48;
constexpr std::size_t kDigestAt = 56;
constexpr std::size_t kPackedLengthAt = 64;
constexpr std::size_t kStartAt = 72;
constexpr std::size_t kHeaderSize = 80;
constexpr std::size_t kCell = 1 + kBookFieldCapacity;
// A batch of records is one write; beyond this an undo file is damage, not ours.
constexpr std::uint64_t kMaxNewLength = std::uint64_t{1} << 31;
// How far on each side of the range written the digest reaches: a fixed cost, whatever the
// size of the book. A change farther away is told by the modification time.
constexpr std::int64_t kDigestReach = 64 << 10;
constexpr std::string_view kStaleSuffix = ".stale";
constexpr std::string_view kFreshInfix = ".new-";
constexpr std::size_t kFreshLetters = 8;
constexpr std::int64_t kSecond = 1000000000;

enum class Layout { Foreign, Older, Current };

struct Undo {
    Undo() = default;
    Undo(const Undo &) = delete; // a copy's newParts would still point into the original
    Undo(Undo &&) = default;     // a moved vector keeps its bytes where they were
    Undo &operator=(Undo &&) = default;
    Undo &operator=(const Undo &) = delete;

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t oldSize = 0;
    std::int64_t offset = 0;
    std::uint64_t digest = 0;
    std::int64_t startNs = 0;
    std::vector<std::uint8_t> oldBytes;
    // The new bytes in order: the write's own, or newStore.
    std::vector<std::span<const std::uint8_t>> newParts;
    std::vector<std::uint8_t> newStore;

    std::size_t newSize() const
    {
        std::size_t size = 0;
        for (const auto &part : newParts)
            size += part.size();
        return size;
    }
    std::int64_t newEnd() const { return offset + static_cast<std::int64_t>(newSize()); }
    // The latest modification time a write of this size leaves: two seconds, and one more for
    // every 32 MiB, which no disk in use is slower than.
    std::int64_t spanEnd() const
    {
        return startNs + 2 * kSecond + static_cast<std::int64_t>(newSize() >> 25) * kSecond;
    }
};

void put64(std::uint8_t *at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get64(const std::uint8_t *at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t{at[i]} << (8 * i);
    return value;
}

// Guards against accident (a torn or damaged file), not against an attacker.
std::uint64_t checksum(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

// The length of a cell without its trailing zeros.
std::size_t usedLength(const std::uint8_t *cell, std::size_t size)
{
    std::size_t n = size;
    // Word by word from the end: most of a field is zero.
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, cell + n - 8, sizeof word);
        if (word != 0)
            break;
        n -= 8;
    }
    while (n > 0 && cell[n - 1] == 0)
        --n;
    return n;
}

// The cells of bytes at to, each as its used length and its used bytes; gives the bytes
// written, maxPackedLength(bytes.size()) at most.
std::size_t pack(std::span<const std::uint8_t> bytes, std::uint8_t *to)
{
    std::size_t end = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kCell) {
        const std::size_t size = std::min(kCell, bytes.size() - at);
        const std::size_t used = usedLength(bytes.data() + at, size);
        to[end++] = static_cast<std::uint8_t>(used);
        std::memcpy(to + end, bytes.data() + at, used);
        end += used;
    }
    return end;
}

// Nothing unless packed holds exactly size bytes' worth of cells.
std::optional<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> packed,
                                                std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::size_t from = 0;
    for (std::size_t at = 0; at < size; at += kCell) {
        if (from >= packed.size())
            return std::nullopt;
        const std::size_t used = packed[from++];
        if (used > std::min(kCell, size - at) || packed.size() - from < used)
            return std::nullopt;
        std::memcpy(bytes.data() + at, packed.data() + from, used);
        from += used;
    }
    if (from != packed.size())
        return std::nullopt;
    return bytes;
}

// At most: a length byte per cell and every byte.
std::uint64_t maxPackedLength(std::uint64_t newLength)
{
    return newLength + (newLength + kCell - 1) / kCell;
}

// An undo file's bytes as encode makes them.
struct Image {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    std::uint8_t *data() const { return bytes.get(); }
};

Image encode(const Undo &undo)
{
    const std::size_t newSize = undo.newSize();
    // Room for the most the bytes can take, not cleared first: for a large write, clearing it
    // costs as much as packing into it.
    Image image;
    image.bytes.reset(
        new std::uint8_t[kHeaderSize + undo.oldBytes.size() + maxPackedLength(newSize) + 8]);
    std::uint8_t *const at = image.data();
    std::memset(at, 0, kHeaderSize);
    std::memcpy(at + kMagicAt, kMagic, sizeof kMagic);
    put64(at + kDeviceAt, undo.device);
    put64(at + kInodeAt, undo.inode);
    put64(at + kOldSizeAt, static_cast<std::uint64_t>(undo.oldSize));
    put64(at + kOffsetAt, static_cast<std::uint64_t>(undo.offset));
    put64(at + kOldLengthAt, undo.oldBytes.size());
    put64(at + kNewLengthAt, newSize);
    put64(at + kDigestAt, undo.digest);
    put64(at + kStartAt, static_cast<std::uint64_t>(undo.startNs));
    std::size_t end = kHeaderSize;
    if (!undo.oldBytes.empty())
        std::memcpy(at + end, undo.oldBytes.data(), undo.oldBytes.size());
    end += undo.oldBytes.size();
    const std::size_t packedFrom = end;
    // Every part but the last is of whole records, so no cell spans two parts.
    for (const auto &part : undo.newParts)
        end += pack(part, at + end);
    put64(at + kPackedLengthAt, end - packedFrom);
    put64(at + end, checksum({at, end}));
    image.size = end + 8;
    return image;
}

Layout layoutOf(std::span<const std::uint8_t> image)
{
    if (image.size() < sizeof kMagic || std::memcmp(image.data(), kMagic, kOursPrefix) != 0 ||
        image[kOursPrefix] < '0' || image[kOursPrefix] > '9' || image[7] != '\n')
        return Layout::Foreign;
    return image[kOursPrefix] == kMagic[kOursPrefix] ? Layout::Current : Layout::Older;
}

// The bytes the new ones take in the file, as the header says; nothing when too many.
std::optional<std::uint64_t> storedNewLength(std::span<const std::uint8_t> header)
{
    const std::uint64_t newLength = get64(header.data() + kNewLengthAt);
    if (newLength > kMaxNewLength)
        return std::nullopt;
    const std::uint64_t packed = get64(header.data() + kPackedLengthAt);
    if (packed > maxPackedLength(newLength))
        return std::nullopt;
    return packed;
}

// Nothing for a file that is not a whole undo file of ours.
std::optional<Undo> decode(std::span<const std::uint8_t> image)
{
    if (layoutOf(image) != Layout::Current)
        return std::nullopt;
    const std::size_t headerSize = kHeaderSize;
    if (image.size() < headerSize + 8)
        return std::nullopt;
    const std::uint8_t *h = image.data();
    const std::uint64_t oldLength = get64(h + kOldLengthAt);
    const std::uint64_t newLength = get64(h + kNewLengthAt);
    const auto stored = storedNewLength(image);
    if (!stored || newLength == 0 || oldLength > newLength ||
        image.size() != headerSize + oldLength + *stored + 8 ||
        get64(image.data() + image.size() - 8) != checksum(image.first(image.size() - 8)))
        return std::nullopt;
    std::optional<Undo> undo(std::in_place);
    undo->device = get64(h + kDeviceAt);
    undo->inode = get64(h + kInodeAt);
    undo->oldSize = static_cast<std::int64_t>(get64(h + kOldSizeAt));
    undo->offset = static_cast<std::int64_t>(get64(h + kOffsetAt));
    undo->digest = get64(h + kDigestAt);
    undo->startNs = static_cast<std::int64_t>(get64(h + kStartAt));
    // Sizes beyond 2^62 are damage, and would overflow the sums below.
    if (undo->offset < 0 || undo->oldSize < undo->offset ||
        undo->oldSize > (std::int64_t{1} << 62) ||
        static_cast<std::uint64_t>(
            std::min(undo->oldSize, undo->offset + static_cast<std::int64_t>(newLength)) -
            undo->offset) != oldLength)
        return std::nullopt;
    const std::uint8_t *body = h + headerSize;
    undo->oldBytes.assign(body, body + oldLength);
    auto bytes = unpack({body + oldLength, *stored}, newLength);
    if (!bytes)
        return std::nullopt;
    undo->newStore = std::move(*bytes);
    undo->newParts = {undo->newStore};
    return undo;
}

// Puts the book back as it was before the write and syncs it; gives 0 or -errno.
std::int64_t apply(const OpenFile &book, const Undo &undo)
{
    FileApi &files = book.files();
    if (!undo.oldBytes.empty()) {
        if (const auto rc =
                writeFull(book, undo.oldBytes.data(), undo.oldBytes.size(), undo.offset);
            rc < 0)
            return rc;
    }
    if (undo.newEnd() > undo.oldSize) {
        if (const int rc = files.ftruncate(book.fd(), undo.oldSize); rc < 0)
            return rc;
    }
    return files.fsync(book.fd());
}

// Whether the book is in a state the interrupted write could have left: its size the old
// one, or between it and the end of the new bytes; every byte of the range written its old
// byte, its new byte or, past the old end, zero (an extension a crash left unwritten); the
// bytes next to the range as the digest says; and, unless every byte is still the old one,
// modified within the write's own span. The book's name and inode do not count: a copy of the
// folder made since holds the same bytes and times. Gives 1, 0 or -errno.
std::int64_t matches(const OpenFile &book, const Undo &undo)
{
    const std::int64_t size = book.size();
    if (size < undo.oldSize || size > std::max(undo.oldSize, undo.newEnd()))
        return 0;
    const std::int64_t rangeEnd = std::min(size, undo.newEnd());
    std::vector<std::uint8_t> now(static_cast<std::size_t>(rangeEnd - undo.offset));
    const auto got = readFull(book, now.data(), now.size(), undo.offset);
    if (got < 0)
        return got;
    if (got != static_cast<std::int64_t>(now.size()))
        return 0;
    const std::span<const std::uint8_t> newBytes = undo.newParts.front(); // one, as read
    bool untouched = size == undo.oldSize;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool isOld = i < undo.oldBytes.size() && now[i] == undo.oldBytes[i];
        const bool isNew = now[i] == newBytes[i];
        const bool unwritten = i >= undo.oldBytes.size() && now[i] == 0;
        if (!isOld && !isNew && !unwritten)
            return 0;
        untouched = untouched && isOld;
    }
    std::uint64_t digest = 0;
    if (const auto rc = DigestAround(book, undo.oldSize, undo.offset, undo.newEnd(), digest);
        rc < 0)
        return rc;
    if (digest != undo.digest)
        return 0;
    // A file system that keeps whole seconds (or two, as FAT does) rounds the time down.
    const std::int64_t modified = book.stat().modifiedNs;
    return untouched || (modified >= undo.startNs - 2 * kSecond && modified <= undo.spanEnd());
}

// Deletes the undo file and syncs the folder, which makes the deletion last.
int dropUndo(FileApi &files, const std::string &path)
{
    if (const int rc = files.unlink(path); rc < 0)
        return rc;
    return SyncFolderOf(files, path);
}

// Moves the undo file to the first free "<undo>.stale", "<undo>.stale-2", ...; never over a
// file there. Gives the new name, or -errno.
int setAside(FileApi &files, const std::string &path, std::string &setAsidePath)
{
    for (int n = 1; n < 100; ++n) {
        // Appended piece by piece: GCC 12 warns (-Wrestrict, at -O3) on "-" + std::to_string.
        setAsidePath = path;
        setAsidePath += kStaleSuffix;
        if (n > 1) {
            setAsidePath += '-';
            setAsidePath += std::to_string(n);
        }
        int rc = files.link(path, setAsidePath);
        if (rc == -EEXIST)
            continue;
        if (rc == -EPERM || rc == -EOPNOTSUPP || rc == -ENOSYS) {
            // A file system without hard links: a rename, the free name checked just before.
            FileStat taken;
            if (files.lstat(setAsidePath, taken) == 0)
                continue;
            rc = files.rename(path, setAsidePath);
            return rc < 0 ? rc : SyncFolderOf(files, path);
        }
        if (rc < 0)
            return rc;
        return dropUndo(files, path);
    }
    return -EEXIST;
}

Result<void> setAsideAndTell(FileApi &files, const std::string &path, const std::string &bookPath,
                             std::vector<StaleUndo> &setAsideNow)
{
    StaleUndo stale{bookPath, {}};
    if (const int rc = setAside(files, path, stale.setAsidePath); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    setAsideNow.push_back(std::move(stale));
    return {};
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first bytes of a file, as many as fit; fewer when it is shorter or cannot be read.
std::size_t headOf(FileApi &files, const std::string &path, std::uint8_t *to, std::size_t size)
{
    auto file = OpenFile::open(files, path, OpenMode::ReadOnly);
    if (!file)
        return 0;
    const auto got = readFull(file.value(), to, size, 0);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

} // namespace

std::string UndoPathFor(const std::string &bookPath)
{
    return bookPath + ".undo";
}

std::string UndoPathOf(FileApi &files, const std::string &bookPath, const FileStat &book)
{
    const std::string own = UndoPathFor(bookPath);
    FileStat entry;
    if (book.links <= 1 || files.lstat(own, entry) == 0)
        return own;
    // Another name of the same file may have left it: found by the device and inode it records.
    const std::string folder = folderOf(bookPath);
    std::vector<std::string> names;
    if (files.listFolder(folder, names) < 0)
        return own;
    for (const std::string &name : names) {
        if (!name.ends_with(".undo"))
            continue;
        const std::string path = folder + name;
        std::uint8_t header[kHeaderSize];
        if (headOf(files, path, header, sizeof header) == sizeof header &&
            layoutOf(header) == Layout::Current && get64(header + kDeviceAt) == book.device &&
            get64(header + kInodeAt) == book.inode)
            return path;
    }
    return own;
}

bool AllLinksIn(FileApi &files, const std::string &bookPath, const FileStat &book)
{
    if (book.links <= 1)
        return true;
    const std::string folder = folderOf(bookPath);
    std::vector<std::string> names;
    if (files.listFolder(folder, names) < 0)
        return false;
    std::int64_t here = 0;
    for (const std::string &name : names) {
        FileStat entry;
        if (files.lstat(folder + name, entry) == 0 && entry.device == book.device &&
            entry.inode == book.inode)
            ++here;
    }
    return here >= book.links;
}

int SyncFolderOf(FileApi &files, const std::string &path)
{
    const int dir = files.open(folderOf(path), OpenMode::Folder);
    if (dir < 0)
        return dir;
    const int rc = files.fsync(dir);
    files.close(dir);
    return rc;
}

std::int64_t DigestAround(const OpenFile &book, std::int64_t size, std::int64_t skipFrom,
                          std::int64_t skipTo, std::uint64_t &digest)
{
    const std::int64_t before = std::max<std::int64_t>(0, skipFrom - kDigestReach);
    const std::int64_t after = std::min(size, skipTo + kDigestReach);
    const std::size_t most = static_cast<std::size_t>(
        std::max<std::int64_t>({skipFrom - before, after - skipTo, std::int64_t{1}}));
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[most]);
    XXH3_state_t *state = XXH3_createState();
    if (!state)
        return -ENOMEM;
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t *)> owned(state,
                                                                                 XXH3_freeState);
    XXH3_64bits_reset(state);
    const auto feed = [&](std::int64_t a, std::int64_t b) -> std::int64_t {
        if (a >= b)
            return 0;
        const auto got = readFull(book, buffer.get(), static_cast<std::size_t>(b - a), a);
        if (got < 0)
            return got;
        if (got != b - a)
            return -EIO; // the book is shorter than the size it had under the lock
        XXH3_64bits_update(state, buffer.get(), static_cast<std::size_t>(got));
        return 0;
    };
    if (const auto rc = feed(before, std::min(skipFrom, size)); rc < 0)
        return rc;
    if (const auto rc = feed(skipTo, after); rc < 0)
        return rc;
    digest = XXH3_64bits_digest(state);
    return 0;
}

Result<void> LockBook(OpenFile &book, bool wait)
{
    FileApi &files = book.files();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBookLockWaitMs);
    for (;;) {
        const int rc = files.lock(book.fd());
        if (rc == 0)
            break;
        if (rc != -EWOULDBLOCK || !wait || std::chrono::steady_clock::now() >= deadline)
            return systemError(StorageFailure::WriteFailed, rc);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (const int rc = book.restat(); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    // Deleted while this write waited: a record written now would go nowhere.
    if (book.stat().links == 0)
        return systemError(StorageFailure::Missing, -ENOENT);
    return {};
}

Result<void> RecoverBook(OpenFile &book, const std::string &bookPath,
                         std::vector<StaleUndo> &setAsideNow)
{
    FileApi &files = book.files();
    if (const int rc = book.restat(); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    const std::string path = UndoPathOf(files, bookPath, book.stat());
    FileStat entry;
    if (const int rc = files.lstat(path, entry); rc < 0)
        return rc == -ENOENT || rc == -ENOTDIR ? Result<void>()
                                               : systemError(StorageFailure::CannotOpen, rc);
    if (!entry.regular)
        return {}; // not one of ours
    // A file of that name that cannot be read cannot be judged either, and is left alone.
    auto undoFile = OpenFile::open(files, path, OpenMode::ReadOnly);
    if (!undoFile)
        return {};
    const OpenFile &held = undoFile.value();
    if (const int rc = files.lock(held.fd()); rc < 0)
        return rc == -EWOULDBLOCK ? Result<void>() : systemError(StorageFailure::CannotOpen, rc);
    // Between the lookup and the lock its writer may have finished and deleted it.
    FileStat now;
    if (const int rc = files.fstat(held.fd(), now); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    if (now.links == 0)
        return {};

    // The header first: a file of someone else's is never read further, whatever its size.
    std::vector<std::uint8_t> image(kHeaderSize);
    auto got = readFull(held, image.data(), image.size(), 0);
    if (got < 0)
        return systemError(StorageFailure::CannotOpen, got);
    image.resize(static_cast<std::size_t>(got));
    const Layout layout = layoutOf(image);
    if (layout == Layout::Foreign)
        return {}; // a file of someone else's, never deleted
    // One of another layout of ours is not read: set aside like a stale one, never applied.
    if (layout == Layout::Older)
        return setAsideAndTell(files, path, bookPath, setAsideNow);
    std::optional<Undo> undo;
    if (image.size() == kHeaderSize) {
        const std::uint64_t oldLength = get64(image.data() + kOldLengthAt);
        const auto stored = storedNewLength(image);
        if (stored && oldLength <= kMaxNewLength &&
            static_cast<std::uint64_t>(now.size) == oldLength + *stored + kHeaderSize + 8) {
            image.resize(static_cast<std::size_t>(now.size));
            got = readFull(held, image.data() + kHeaderSize, image.size() - kHeaderSize,
                           static_cast<std::int64_t>(kHeaderSize));
            if (got < 0)
                return systemError(StorageFailure::CannotOpen, got);
            if (got == static_cast<std::int64_t>(image.size() - kHeaderSize))
                undo = decode(image);
        }
    }
    if (!undo) {
        // Torn while it was made, so the book was never touched.
        if (const int rc = dropUndo(files, path); rc < 0 && rc != -ENOENT)
            return systemError(StorageFailure::CannotOpen, rc);
        return {};
    }
    const std::int64_t fits = matches(book, *undo);
    if (fits < 0)
        return systemError(StorageFailure::CannotOpen, fits);
    if (fits == 1) {
        if (const auto rc = apply(book, *undo); rc < 0)
            return systemError(StorageFailure::CannotOpen, rc);
        if (const int rc = book.restat(); rc < 0)
            return systemError(StorageFailure::CannotOpen, rc);
        if (const int rc = dropUndo(files, path); rc < 0 && rc != -ENOENT)
            return systemError(StorageFailure::CannotOpen, rc);
        return {};
    }
    // Someone else changed the book since: a restored backup, a copy, another program.
    return setAsideAndTell(files, path, bookPath, setAsideNow);
}

void DropUndoOf(FileApi &files, const std::string &bookPath)
{
    const std::string path = UndoPathFor(bookPath);
    std::uint8_t magic[sizeof kMagic] = {};
    if (headOf(files, path, magic, sizeof magic) == sizeof magic &&
        layoutOf(magic) != Layout::Foreign)
        dropUndo(files, path);
}

Result<void> RecoverBeforeReading(FileApi &files, const std::string &bookPath,
                                  std::vector<StaleUndo> &setAsideNow)
{
    FileStat entry;
    if (files.lstat(bookPath, entry) == 0 && entry.links <= 1) {
        if (const int rc = files.lstat(UndoPathFor(bookPath), entry);
            rc == -ENOENT || rc == -ENOTDIR)
            return {};
    }
    auto book = OpenFile::open(files, bookPath, OpenMode::ReadWrite);
    if (!book)
        return book.error().failure == StorageFailure::Missing ? Result<void>() : book.error();
    if (book.value().stat().links > 1) {
        FileStat undo;
        const std::string path = UndoPathOf(files, bookPath, book.value().stat());
        if (const int rc = files.lstat(path, undo); rc == -ENOENT || rc == -ENOTDIR)
            return {};
    }
    // A write holding the book puts back what it finds itself; a read does not wait for it.
    if (const int rc = files.lock(book.value().fd()); rc < 0)
        return rc == -EWOULDBLOCK ? Result<void>() : systemError(StorageFailure::CannotOpen, rc);
    return RecoverBook(book.value(), bookPath, setAsideNow);
}

void DropStaleTemporaries(FileApi &files, const std::string &undoPath)
{
    const std::string folder = folderOf(undoPath);
    const std::string prefix = nameOf(undoPath) + std::string(kFreshInfix);
    std::vector<std::string> names;
    if (files.listFolder(folder, names) < 0)
        return;
    for (const std::string &name : names) {
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kFreshLetters)
            continue;
        const std::string path = folder + name;
        FileStat entry;
        if (files.lstat(path, entry) < 0 || !entry.regular || entry.links != 1)
            continue;
        std::uint8_t magic[sizeof kMagic] = {};
        // Empty: killed before its header was written; else only with a header of ours.
        if (entry.size == 0 || (headOf(files, path, magic, sizeof magic) == sizeof magic &&
                                layoutOf(magic) != Layout::Foreign))
            files.unlink(path);
    }
}

Result<void> GuardedWrite(const OpenFile &book, const std::string &bookPath, std::int64_t offset,
                          std::span<const std::span<const std::uint8_t>> parts)
{
    static_assert(kBookRecordSize % kCell == 0);
    std::size_t length = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size() && parts[i].size() % kBookRecordSize != 0)
            return refused(StorageFailure::NoSuchRecord);
        length += parts[i].size();
    }
    FileApi &files = book.files();
    const std::int64_t size = book.size();
    Undo undo;
    undo.device = book.stat().device;
    undo.inode = book.stat().inode;
    undo.oldSize = size;
    undo.offset = offset;
    undo.newParts.assign(parts.begin(), parts.end());
    const std::int64_t end = undo.newEnd();
    if (length > kMaxNewLength)
        return refused(StorageFailure::TooLarge);
    // Only one record is ever written over; several go at the end only.
    if (offset < 0 || offset > size || length == 0 ||
        (end < size && length != static_cast<std::size_t>(kBookRecordSize)))
        return refused(StorageFailure::NoSuchRecord);
    undo.oldBytes.resize(static_cast<std::size_t>(std::min(size, end) - offset));
    if (!undo.oldBytes.empty()) {
        const auto got = readFull(book, undo.oldBytes.data(), undo.oldBytes.size(), offset);
        if (got < 0)
            return systemError(StorageFailure::ReadFailed, got);
        if (got != static_cast<std::int64_t>(undo.oldBytes.size()))
            return refused(StorageFailure::NoSuchRecord);
    }
    if (const auto rc = DigestAround(book, size, offset, end, undo.digest); rc < 0)
        return systemError(StorageFailure::ReadFailed, rc);

    // Made under a fresh name and linked into place, so that no existing file is ever opened
    // for writing, and the undo file appears whole and locked. In a folder where no file can be
    // made, or where a file of someone else's has the name, the book is still written (as it
    // always could be), and a failure is then only put back at once.
    const std::string path = UndoPathFor(bookPath);
    // Under the book's lock no other write of it is making one: any left is a killed write's.
    DropStaleTemporaries(files, path);
    std::string fresh;
    const int fd = files.createUnique(path + std::string(kFreshInfix), fresh);
    const bool noFilesHere = fd == -EACCES || fd == -EPERM || fd == -EROFS || fd == -ENOSYS;
    if (fd < 0 && !noFilesHere)
        return systemError(StorageFailure::WriteFailed, fd);
    const OpenFile held = OpenFile::adopt(files, fd);
    bool withUndoFile = fd >= 0;
    if (withUndoFile) {
        // Taken before the undo file is written, so before any byte of the book is.
        undo.startNs = files.fileClock();
        const Image image = encode(undo);
        const auto abandon = [&](std::int64_t rc) {
            files.unlink(fresh);
            return systemError(StorageFailure::WriteFailed, rc);
        };
        if (const int rc = files.lock(held.fd()); rc < 0)
            return abandon(rc);
        if (const auto rc = writeFull(held, image.data(), image.size, 0); rc < 0)
            return abandon(rc);
        if (const int rc = files.fsync(held.fd()); rc < 0)
            return abandon(rc);
        int rc = files.link(fresh, path);
        if (rc == -EPERM || rc == -EOPNOTSUPP || rc == -ENOSYS) {
            // No hard links here: a rename, the name checked free under the book's lock.
            FileStat taken;
            rc = files.lstat(path, taken) == 0 ? -EEXIST : files.rename(fresh, path);
        }
        if (rc == -EEXIST) {
            withUndoFile = false; // a file of someone else's has the name
        } else if (rc < 0) {
            return abandon(rc);
        }
        files.unlink(fresh); // a name left over would only be a stray temporary file
        if (withUndoFile) {
            if (const int synced = SyncFolderOf(files, path); synced < 0) {
                files.unlink(path);
                return systemError(StorageFailure::WriteFailed, synced);
            }
        }
    }

    // From here the book changes. Put it back at once where possible; else the undo file,
    // left in place, puts it back at its next opening.
    const auto putBack = [&](std::int64_t rc) {
        if (apply(book, undo) == 0 && withUndoFile)
            dropUndo(files, path);
        return systemError(StorageFailure::WriteFailed, rc);
    };
    std::int64_t at = offset;
    for (const auto &part : parts) {
        if (const auto rc = writeFull(book, part.data(), part.size(), at); rc < 0)
            return putBack(rc);
        at += static_cast<std::int64_t>(part.size());
    }
    if (const int rc = files.fsync(book.fd()); rc < 0)
        return putBack(rc);
    if (!withUndoFile)
        return {};
    // Deleting the undo file, made lasting by the folder's sync, confirms the write.
    // A folder that then fails to sync does not undo the confirmed write, as for the
    // configuration: the undo file is gone already and the new bytes are synced.
    if (const int rc = files.unlink(path); rc < 0)
        return putBack(rc);
    SyncFolderOf(files, path);
    return {};
}

} // namespace phonebook::detail
