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
// write; fewer than the new ones at the end of the book) and a checksum of both; then one
// segment per piece of the write, in order: its length, the length of its packed bytes, the
// time taken just before it, the packed bytes and a checksum of the segment. A segment is
// written and synced before its bytes go to the book, so a book holds no new byte that its
// undo file does not know; a segment torn at the end of the file had nothing in the book yet.
// Numbers are little-endian 64-bit. The new bytes go cell by cell, a cell being one field of
// a record (cells counted from the offset, the last one maybe shorter): a byte n, then the
// cell's first n bytes; the rest of the cell is zero. Records leave most of each field zero,
// so an import of many records writes and syncs a fraction of their bytes twice, while the
// undo still knows every new byte, and judges a torn or zero-filled write byte by byte. The
// header also holds a digest of the book's bytes next to the range, and the time taken just
// before the write: a torn write leaves the book's modification time within the write's own
// span, a later copy or restore outside it.
constexpr char kMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '4', '\n'};
// Every layout of ours begins "DMUNDO", a digit, a line end; only the one above is read.
constexpr std::size_t kOursPrefix = 6;
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kDeviceAt = 8;
constexpr std::size_t kInodeAt = 16;
constexpr std::size_t kOldSizeAt = 24;
constexpr std::size_t kOffsetAt = 32;
constexpr std::size_t kOldLengthAt = 40;
constexpr std::size_t kDigestAt = 48;
constexpr std::size_t kStartAt = 56;
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kSegmentNewLengthAt = 0;
constexpr std::size_t kSegmentPackedLengthAt = 8;
constexpr std::size_t kSegmentStartAt = 16;
constexpr std::size_t kSegmentHeaderSize = 24;
constexpr std::size_t kCell = 1 + kBookFieldCapacity;
// One segment is one write of the book; beyond this an undo file is damage, not ours.
constexpr std::uint64_t kMaxNewLength = std::uint64_t{1} << 31;
// How far on each side of the range written the digest reaches: a fixed cost, whatever the
// size of the book. A change farther away is told by the modification time.
constexpr std::int64_t kDigestReach = 64 << 10;
constexpr std::string_view kStaleSuffix = ".stale";
constexpr std::string_view kFreshInfix = ".new-";
constexpr std::size_t kFreshLetters = 8;
constexpr std::int64_t kSecond = 1000000000;

enum class Layout { Foreign, Older, Current };

// What the undo file says of the book before the write.
struct Before {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t oldSize = 0;
    std::int64_t offset = 0;
    std::uint64_t digest = 0;
    std::int64_t startNs = 0;
    std::vector<std::uint8_t> oldBytes;
};

// One piece of the new bytes, as read back: packed.
struct Segment {
    std::uint64_t newLength = 0;
    std::int64_t startNs = 0;
    std::vector<std::uint8_t> packed;
};

// The latest modification time a piece of this size leaves, from the time taken before it:
// two seconds, and one more for every 32 MiB, which no disk in use is slower than.
std::int64_t spanEnd(std::int64_t startNs, std::uint64_t length)
{
    return startNs + 2 * kSecond + static_cast<std::int64_t>(length >> 25) * kSecond;
}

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

} // namespace

// Bytes for the undo file, in room taken without clearing it: for a large write, clearing it
// costs as much as packing into it.
namespace undo {
struct Image {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    explicit Image(std::size_t most) : bytes(new std::uint8_t[most]) {}
    std::uint8_t *data() const { return bytes.get(); }
};
} // namespace undo
using undo::Image;

namespace {

std::size_t headerRoom(const Before &before)
{
    return kHeaderSize + before.oldBytes.size() + 8;
}

std::size_t segmentRoom(std::size_t newSize)
{
    return kSegmentHeaderSize + maxPackedLength(newSize) + 8;
}

void encodeHeader(const Before &before, Image &image)
{
    std::uint8_t *const at = image.data() + image.size;
    std::memcpy(at + kMagicAt, kMagic, sizeof kMagic);
    put64(at + kDeviceAt, before.device);
    put64(at + kInodeAt, before.inode);
    put64(at + kOldSizeAt, static_cast<std::uint64_t>(before.oldSize));
    put64(at + kOffsetAt, static_cast<std::uint64_t>(before.offset));
    put64(at + kOldLengthAt, before.oldBytes.size());
    put64(at + kDigestAt, before.digest);
    put64(at + kStartAt, static_cast<std::uint64_t>(before.startNs));
    if (!before.oldBytes.empty())
        std::memcpy(at + kHeaderSize, before.oldBytes.data(), before.oldBytes.size());
    const std::size_t end = kHeaderSize + before.oldBytes.size();
    put64(at + end, checksum({at, end}));
    image.size += end + 8;
}

// Every part but the last is of whole records, so no cell spans two parts.
void encodeSegment(std::span<const std::span<const std::uint8_t>> parts, std::int64_t startNs,
                   Image &image)
{
    std::uint8_t *const at = image.data() + image.size;
    std::size_t newSize = 0;
    std::size_t end = kSegmentHeaderSize;
    for (const auto &part : parts) {
        end += pack(part, at + end);
        newSize += part.size();
    }
    put64(at + kSegmentNewLengthAt, newSize);
    put64(at + kSegmentPackedLengthAt, end - kSegmentHeaderSize);
    put64(at + kSegmentStartAt, static_cast<std::uint64_t>(startNs));
    put64(at + end, checksum({at, end}));
    image.size += end + 8;
}

Layout layoutOf(std::span<const std::uint8_t> image)
{
    if (image.size() < sizeof kMagic || std::memcmp(image.data(), kMagic, kOursPrefix) != 0 ||
        image[kOursPrefix] < '0' || image[kOursPrefix] > '9' || image[7] != '\n')
        return Layout::Foreign;
    return image[kOursPrefix] == kMagic[kOursPrefix] ? Layout::Current : Layout::Older;
}

// The range the new bytes take, from the offset.
std::uint64_t newLengthOf(const std::vector<Segment> &segments)
{
    std::uint64_t length = 0;
    for (const Segment &segment : segments)
        length += segment.newLength;
    return length;
}

// Puts the book back as it was before the write, whose new bytes end at newEnd, and syncs
// it; gives 0 or -errno.
std::int64_t apply(const OpenFile &book, const Before &before, std::int64_t newEnd)
{
    FileApi &files = book.files();
    if (!before.oldBytes.empty()) {
        if (const auto rc =
                writeFull(book, before.oldBytes.data(), before.oldBytes.size(), before.offset);
            rc < 0)
            return rc;
    }
    if (newEnd > before.oldSize) {
        if (const int rc = files.ftruncate(book.fd(), before.oldSize); rc < 0)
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
std::int64_t matches(const OpenFile &book, const Before &before,
                     const std::vector<Segment> &segments)
{
    const std::int64_t size = book.size();
    const std::int64_t newEnd = before.offset + static_cast<std::int64_t>(newLengthOf(segments));
    if (size < before.oldSize || size > std::max(before.oldSize, newEnd) ||
        static_cast<std::int64_t>(before.oldBytes.size()) !=
            std::min(before.oldSize, newEnd) - before.offset)
        return 0;
    bool untouched = size == before.oldSize;
    std::int64_t from = before.offset;
    std::vector<std::uint8_t> now;
    for (const Segment &segment : segments) {
        // One segment at a time: an import's new bytes may not fit in memory at once.
        const auto newBytes = unpack(segment.packed, segment.newLength);
        if (!newBytes)
            return 0;
        const std::int64_t to = std::min(size, from + static_cast<std::int64_t>(segment.newLength));
        if (to <= from)
            break;
        now.resize(static_cast<std::size_t>(to - from));
        const auto got = readFull(book, now.data(), now.size(), from);
        if (got < 0)
            return got;
        if (got != static_cast<std::int64_t>(now.size()))
            return 0;
        const std::size_t oldFrom = static_cast<std::size_t>(from - before.offset);
        for (std::size_t i = 0; i < now.size(); ++i) {
            const std::size_t k = oldFrom + i; // from the offset
            const bool isOld = k < before.oldBytes.size() && now[i] == before.oldBytes[k];
            const bool isNew = now[i] == (*newBytes)[i];
            const bool unwritten = k >= before.oldBytes.size() && now[i] == 0;
            if (!isOld && !isNew && !unwritten)
                return 0;
            untouched = untouched && isOld;
        }
        from = to;
    }
    std::uint64_t digest = 0;
    if (const auto rc = DigestAround(book, before.oldSize, before.offset, newEnd, digest); rc < 0)
        return rc;
    if (digest != before.digest)
        return 0;
    if (untouched)
        return 1;
    // A file system that keeps whole seconds (or two, as FAT does) rounds the time down.
    const std::int64_t modified = book.stat().modifiedNs;
    const Segment &last = segments.back();
    return modified >= before.startNs - 2 * kSecond &&
           modified <= spanEnd(last.startNs, last.newLength);
}

// The header and old bytes of an undo file of ours, checked; nothing when torn or damaged.
std::optional<Before> readBefore(const OpenFile &undo, std::int64_t fileSize)
{
    std::vector<std::uint8_t> head(kHeaderSize);
    if (readFull(undo, head.data(), head.size(), 0) != static_cast<std::int64_t>(kHeaderSize))
        return std::nullopt;
    const std::uint64_t oldLength = get64(head.data() + kOldLengthAt);
    // Old bytes are one record at most: the one written over, or a trailing part.
    if (oldLength > static_cast<std::uint64_t>(kBookRecordSize) ||
        static_cast<std::uint64_t>(fileSize) < kHeaderSize + oldLength + 8)
        return std::nullopt;
    head.resize(kHeaderSize + oldLength + 8);
    if (readFull(undo, head.data() + kHeaderSize, oldLength + 8, kHeaderSize) !=
            static_cast<std::int64_t>(oldLength + 8) ||
        get64(head.data() + kHeaderSize + oldLength) !=
            checksum({head.data(), kHeaderSize + oldLength}))
        return std::nullopt;
    std::optional<Before> before(std::in_place);
    const std::uint8_t *h = head.data();
    before->device = get64(h + kDeviceAt);
    before->inode = get64(h + kInodeAt);
    before->oldSize = static_cast<std::int64_t>(get64(h + kOldSizeAt));
    before->offset = static_cast<std::int64_t>(get64(h + kOffsetAt));
    before->digest = get64(h + kDigestAt);
    before->startNs = static_cast<std::int64_t>(get64(h + kStartAt));
    // Sizes beyond 2^62 are damage, and would overflow the sums below.
    if (before->offset < 0 || before->oldSize < before->offset ||
        before->oldSize > (std::int64_t{1} << 62))
        return std::nullopt;
    before->oldBytes.assign(h + kHeaderSize, h + kHeaderSize + oldLength);
    return before;
}

// The whole segments after the header, in order; a torn one at the end and what follows it
// are left out: their bytes never reached the book.
std::vector<Segment> readSegments(const OpenFile &undo, std::int64_t fileSize, std::int64_t from)
{
    std::vector<Segment> segments;
    std::uint8_t head[kSegmentHeaderSize];
    while (fileSize - from >= static_cast<std::int64_t>(kSegmentHeaderSize + 8)) {
        if (readFull(undo, head, sizeof head, from) != static_cast<std::int64_t>(sizeof head))
            break;
        const std::uint64_t newLength = get64(head + kSegmentNewLengthAt);
        const std::uint64_t packed = get64(head + kSegmentPackedLengthAt);
        if (newLength == 0 || newLength > kMaxNewLength || packed > maxPackedLength(newLength) ||
            static_cast<std::uint64_t>(fileSize - from) < kSegmentHeaderSize + packed + 8)
            break;
        Segment segment;
        segment.newLength = newLength;
        segment.startNs = static_cast<std::int64_t>(get64(head + kSegmentStartAt));
        std::vector<std::uint8_t> whole(kSegmentHeaderSize + packed + 8);
        if (readFull(undo, whole.data(), whole.size(), from) !=
                static_cast<std::int64_t>(whole.size()) ||
            get64(whole.data() + whole.size() - 8) != checksum({whole.data(), whole.size() - 8}))
            break;
        segment.packed.assign(whole.begin() + kSegmentHeaderSize, whole.end() - 8);
        segments.push_back(std::move(segment));
        from += static_cast<std::int64_t>(whole.size());
    }
    return segments;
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

    // The magic first: a file of someone else's is never read further, whatever its size.
    std::uint8_t magic[sizeof kMagic] = {};
    const auto got = readFull(held, magic, sizeof magic, 0);
    if (got < 0)
        return systemError(StorageFailure::CannotOpen, got);
    const Layout layout =
        layoutOf({magic, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))});
    if (layout == Layout::Foreign)
        return {}; // a file of someone else's, never deleted
    // One of another layout of ours is not read: set aside like a stale one, never applied.
    if (layout == Layout::Older)
        return setAsideAndTell(files, path, bookPath, setAsideNow);
    const auto before = readBefore(held, now.size);
    const std::vector<Segment> segments =
        before ? readSegments(held, now.size, static_cast<std::int64_t>(headerRoom(*before)))
               : std::vector<Segment>{};
    if (segments.empty()) {
        // Torn while it was made, or no piece begun: the book was never touched.
        if (const int rc = dropUndo(files, path); rc < 0 && rc != -ENOENT)
            return systemError(StorageFailure::CannotOpen, rc);
        return {};
    }
    const std::int64_t fits = matches(book, *before, segments);
    if (fits < 0)
        return systemError(StorageFailure::CannotOpen, fits);
    if (fits == 1) {
        const std::int64_t newEnd =
            before->offset + static_cast<std::int64_t>(newLengthOf(segments));
        if (const auto rc = apply(book, *before, newEnd); rc < 0)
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

GuardedWrite::GuardedWrite(const OpenFile &book, std::string bookPath, std::int64_t offset)
    : m_book(book), m_bookPath(std::move(bookPath)), m_undoPath(UndoPathFor(m_bookPath)),
      m_offset(offset), m_end(offset)
{
}

GuardedWrite::~GuardedWrite()
{
    if (m_begun && !m_done)
        putBack();
}

void GuardedWrite::putBack()
{
    Before before;
    before.oldSize = m_book.size();
    before.offset = m_offset;
    before.oldBytes = m_oldBytes;
    if (apply(m_book, before, m_end) == 0 && m_undo)
        dropUndo(m_book.files(), m_undoPath);
    m_done = true;
}

Result<void> GuardedWrite::fail(std::int64_t rc)
{
    putBack();
    return systemError(StorageFailure::WriteFailed, rc);
}

Result<void> GuardedWrite::begin(std::size_t firstLength, Image *image)
{
    FileApi &files = m_book.files();
    const std::int64_t size = m_book.size();
    const std::int64_t end = m_offset + static_cast<std::int64_t>(firstLength);
    Before before;
    before.device = m_book.stat().device;
    before.inode = m_book.stat().inode;
    before.oldSize = size;
    before.offset = m_offset;
    before.oldBytes.resize(static_cast<std::size_t>(std::min(size, end) - m_offset));
    if (!before.oldBytes.empty()) {
        const auto got = readFull(m_book, before.oldBytes.data(), before.oldBytes.size(), m_offset);
        if (got < 0)
            return systemError(StorageFailure::ReadFailed, got);
        if (got != static_cast<std::int64_t>(before.oldBytes.size()))
            return refused(StorageFailure::NoSuchRecord);
    }
    if (const auto rc = DigestAround(m_book, size, m_offset, end, before.digest); rc < 0)
        return systemError(StorageFailure::ReadFailed, rc);
    m_oldBytes = before.oldBytes;

    // Made under a fresh name and linked into place, so that no existing file is ever opened
    // for writing, and the undo file appears whole and locked. In a folder where no file can be
    // made, or where a file of someone else's has the name, the book is still written (as it
    // always could be), and a failure is then only put back at once.
    // Under the book's lock no other write of it is making one: any left is a killed write's.
    DropStaleTemporaries(files, m_undoPath);
    std::string fresh;
    const int fd = files.createUnique(m_undoPath + std::string(kFreshInfix), fresh);
    const bool noFilesHere = fd == -EACCES || fd == -EPERM || fd == -EROFS || fd == -ENOSYS;
    if (fd < 0 && !noFilesHere)
        return systemError(StorageFailure::WriteFailed, fd);
    m_begun = true;
    if (fd < 0)
        return {};
    m_held.emplace(OpenFile::adopt(files, fd));
    // Taken before the undo file is written, so before any byte of the book is.
    before.startNs = files.fileClock();
    Image header(headerRoom(before));
    Image &out = image ? *image : header;
    encodeHeader(before, out);
    if (image)
        encodeSegment(m_first, before.startNs, out);
    const auto abandon = [&](std::int64_t rc) {
        files.unlink(fresh);
        m_begun = false;
        return systemError(StorageFailure::WriteFailed, rc);
    };
    if (const int rc = files.lock(m_held->fd()); rc < 0)
        return abandon(rc);
    if (const auto rc = writeFull(*m_held, out.data(), out.size, 0); rc < 0)
        return abandon(rc);
    m_undoSize = static_cast<std::int64_t>(out.size);
    if (const int rc = files.fsync(m_held->fd()); rc < 0)
        return abandon(rc);
    int rc = files.link(fresh, m_undoPath);
    if (rc == -EPERM || rc == -EOPNOTSUPP || rc == -ENOSYS) {
        // No hard links here: a rename, the name checked free under the book's lock.
        FileStat taken;
        rc = files.lstat(m_undoPath, taken) == 0 ? -EEXIST : files.rename(fresh, m_undoPath);
    }
    if (rc < 0 && rc != -EEXIST)
        return abandon(rc);
    files.unlink(fresh); // a name left over would only be a stray temporary file
    m_undo = rc == 0;    // else a file of someone else's has the name
    if (m_undo) {
        if (const int synced = SyncFolderOf(files, m_undoPath); synced < 0) {
            files.unlink(m_undoPath);
            m_begun = false;
            return systemError(StorageFailure::WriteFailed, synced);
        }
    }
    return {};
}

Result<void> GuardedWrite::writeBook(std::span<const std::span<const std::uint8_t>> parts)
{
    for (const auto &part : parts) {
        const std::int64_t at = m_end;
        // Counted before the write: a failing one may have put some of its bytes there.
        m_end += static_cast<std::int64_t>(part.size());
        if (const auto rc = writeFull(m_book, part.data(), part.size(), at); rc < 0)
            return fail(rc);
    }
    return {};
}

Result<void> GuardedWrite::Add(std::span<const std::span<const std::uint8_t>> parts)
{
    std::size_t length = 0;
    for (const auto &part : parts) {
        if (part.size() % kBookRecordSize != 0)
            return refused(StorageFailure::NoSuchRecord);
        length += part.size();
    }
    if (length == 0)
        return {};
    if (length > kMaxNewLength)
        return refused(StorageFailure::TooLarge);
    if (m_done)
        return refused(StorageFailure::NoSuchRecord);
    if (!m_begun) {
        if (auto begun = begin(length, nullptr); !begun)
            return begun;
    }
    if (m_undo) {
        // The piece's segment is in the undo file, synced, before its bytes reach the book.
        Image segment(segmentRoom(length));
        encodeSegment(parts, m_book.files().fileClock(), segment);
        if (const auto rc = writeFull(*m_held, segment.data(), segment.size, m_undoSize); rc < 0)
            return fail(rc);
        m_undoSize += static_cast<std::int64_t>(segment.size);
        if (const int rc = m_book.files().fsync(m_held->fd()); rc < 0)
            return fail(rc);
    }
    return writeBook(parts);
}

Result<void> GuardedWrite::Commit()
{
    if (!m_begun || m_done)
        return {};
    FileApi &files = m_book.files();
    if (const int rc = files.fsync(m_book.fd()); rc < 0)
        return fail(rc);
    m_done = true;
    if (!m_undo)
        return {};
    // Deleting the undo file, made lasting by the folder's sync, confirms the write.
    // A folder that then fails to sync does not undo the confirmed write, as for the
    // configuration: the undo file is gone already and the new bytes are synced.
    if (const int rc = files.unlink(m_undoPath); rc < 0) {
        m_done = false;
        return fail(rc);
    }
    SyncFolderOf(files, m_undoPath);
    return {};
}

Result<void> GuardedWrite::WriteOnce(std::span<const std::span<const std::uint8_t>> parts)
{
    static_assert(kBookRecordSize % kCell == 0);
    std::size_t length = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size() && parts[i].size() % kBookRecordSize != 0)
            return refused(StorageFailure::NoSuchRecord);
        length += parts[i].size();
    }
    const std::int64_t size = m_book.size();
    const std::int64_t end = m_offset + static_cast<std::int64_t>(length);
    if (length > kMaxNewLength)
        return refused(StorageFailure::TooLarge);
    // Only one record is ever written over; several go at the end only.
    if (m_begun || m_offset < 0 || m_offset > size || length == 0 ||
        (end < size && length != static_cast<std::size_t>(kBookRecordSize)))
        return refused(StorageFailure::NoSuchRecord);
    // Header and its one segment in one write of the undo file.
    m_first = parts;
    Image image(kHeaderSize + kBookRecordSize + 8 + segmentRoom(length));
    if (auto begun = begin(length, &image); !begun)
        return begun;
    if (auto written = writeBook(parts); !written)
        return written;
    return Commit();
}

} // namespace phonebook::detail
