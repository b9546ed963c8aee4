#include "model/bookundo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace phonebook::detail {

namespace {

// The undo file: a header, the old bytes of the range written (those of the book before the
// write; fewer than the new ones at the end of the book), the new bytes packed, a checksum of
// all before it. Numbers are little-endian 64-bit. The new bytes go cell by cell, a cell being
// one field of a record (cells counted from the offset, the last one maybe shorter): a byte n,
// then the cell's first n bytes; the rest of the cell is zero. Records leave most of each field
// zero, so an import of many records writes and syncs a fraction of their bytes twice, while
// the undo still knows every new byte, and judges a torn or zero-filled write byte by byte.
constexpr char kMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '3', '\n'};
// The layout before: the same header without the packed length, the new bytes as they are.
constexpr char kRawMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '2', '\n'};
constexpr char kEarlierMagic[8] = {'D', 'M', 'U', 'N', 'D', 'O', '1', '\n'};
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kDeviceAt = 8;
constexpr std::size_t kInodeAt = 16;
constexpr std::size_t kOldSizeAt = 24;
constexpr std::size_t kOffsetAt = 32;
constexpr std::size_t kOldLengthAt = 40;
constexpr std::size_t kNewLengthAt = 48;
constexpr std::size_t kDigestAt = 56;
constexpr std::size_t kRawHeaderSize = 64;
constexpr std::size_t kPackedLengthAt = 64;
constexpr std::size_t kHeaderSize = 72;
constexpr std::size_t kCell = 1 + kBookFieldCapacity;
// A batch of records is one write; beyond this an undo file is damage, not ours.
constexpr std::uint64_t kMaxNewLength = std::uint64_t{1} << 31;
constexpr std::int64_t kDigestChunk = 1 << 20;
constexpr std::string_view kStaleSuffix = ".stale";

enum class Layout { Foreign, Earlier, Raw, Packed };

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

std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// A fast 64-bit hash in the manner of xxHash64 (four lanes of multiply and rotate over 32-byte
// stripes), streamed: a digest of a whole book is taken before every write, so it has to run
// near memory speed. It guards against accident, not against an attacker.
class Digest {
public:
    void update(const std::uint8_t *data, std::size_t size)
    {
        m_total += size;
        if (m_pending > 0) {
            const std::size_t take = std::min(size, sizeof m_stripe - m_pending);
            std::memcpy(m_stripe + m_pending, data, take);
            m_pending += take;
            data += take;
            size -= take;
            if (m_pending < sizeof m_stripe)
                return;
            stripe(m_stripe);
            m_pending = 0;
        }
        // The lanes in locals: stores through this could alias the bytes read, and would
        // keep the compiler from holding them in registers.
        std::uint64_t a = m_lane[0], b = m_lane[1], c = m_lane[2], d = m_lane[3];
        for (; size >= sizeof m_stripe; data += sizeof m_stripe, size -= sizeof m_stripe) {
            a = round(a, word(data));
            b = round(b, word(data + 8));
            c = round(c, word(data + 16));
            d = round(d, word(data + 24));
        }
        m_lane[0] = a;
        m_lane[1] = b;
        m_lane[2] = c;
        m_lane[3] = d;
        std::memcpy(m_stripe, data, size);
        m_pending = size;
    }

    std::uint64_t finish() const
    {
        std::uint64_t h =
            rotl(m_lane[0], 1) + rotl(m_lane[1], 7) + rotl(m_lane[2], 12) + rotl(m_lane[3], 18);
        for (const std::uint64_t lane : m_lane)
            h = (h ^ round(0, lane)) * kP1 + kP4;
        h += m_total;
        for (std::size_t i = 0; i < m_pending; ++i)
            h = rotl(h ^ (m_stripe[i] * kP5), 11) * kP1;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        return h ^ (h >> 32);
    }

private:
    static constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
    static constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
    static constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;
    static constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
    static constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5ull;

    static std::uint64_t round(std::uint64_t acc, std::uint64_t input)
    {
        return rotl(acc + input * kP2, 31) * kP1;
    }

    static std::uint64_t word(const std::uint8_t *data)
    {
        std::uint64_t value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }

    void stripe(const std::uint8_t *data)
    {
        for (int lane = 0; lane < 4; ++lane)
            m_lane[lane] = round(m_lane[lane], word(data + 8 * lane));
    }

    std::uint64_t m_lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
    std::uint8_t m_stripe[32] = {};
    std::size_t m_pending = 0;
    std::uint64_t m_total = 0;
};

std::uint64_t checksum(std::span<const std::uint8_t> bytes)
{
    Digest digest;
    digest.update(bytes.data(), bytes.size());
    return digest.finish();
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
    const auto is = [&](const char(&magic)[8]) {
        return image.size() >= sizeof magic && std::memcmp(image.data(), magic, sizeof magic) == 0;
    };
    return is(kMagic)          ? Layout::Packed
           : is(kRawMagic)     ? Layout::Raw
           : is(kEarlierMagic) ? Layout::Earlier
                               : Layout::Foreign;
}

std::size_t headerSizeOf(Layout layout)
{
    return layout == Layout::Packed ? kHeaderSize : kRawHeaderSize;
}

// The bytes the new ones take in the file, as the header says; nothing when too many.
std::optional<std::uint64_t> storedNewLength(std::span<const std::uint8_t> header, Layout layout)
{
    const std::uint64_t newLength = get64(header.data() + kNewLengthAt);
    if (newLength > kMaxNewLength)
        return std::nullopt;
    if (layout != Layout::Packed)
        return newLength;
    const std::uint64_t packed = get64(header.data() + kPackedLengthAt);
    if (packed > maxPackedLength(newLength))
        return std::nullopt;
    return packed;
}

// Nothing for a file that is not a whole undo file of ours.
std::optional<Undo> decode(std::span<const std::uint8_t> image)
{
    const Layout layout = layoutOf(image);
    if (layout != Layout::Packed && layout != Layout::Raw)
        return std::nullopt;
    const std::size_t headerSize = headerSizeOf(layout);
    if (image.size() < headerSize + 8)
        return std::nullopt;
    const std::uint8_t *h = image.data();
    const std::uint64_t oldLength = get64(h + kOldLengthAt);
    const std::uint64_t newLength = get64(h + kNewLengthAt);
    const auto stored = storedNewLength(image, layout);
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
    // Sizes beyond 2^62 are damage, and would overflow the sums below.
    if (undo->offset < 0 || undo->oldSize < undo->offset ||
        undo->oldSize > (std::int64_t{1} << 62) ||
        static_cast<std::uint64_t>(
            std::min(undo->oldSize, undo->offset + static_cast<std::int64_t>(newLength)) -
            undo->offset) != oldLength)
        return std::nullopt;
    const std::uint8_t *body = h + headerSize;
    undo->oldBytes.assign(body, body + oldLength);
    const std::span<const std::uint8_t> newPart(body + oldLength, *stored);
    if (layout == Layout::Packed) {
        auto bytes = unpack(newPart, newLength);
        if (!bytes)
            return std::nullopt;
        undo->newStore = std::move(*bytes);
    } else {
        undo->newStore.assign(newPart.begin(), newPart.end());
    }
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
// byte, its new byte or, past the old end, zero (an extension a crash left unwritten); and
// the rest as the digest says. Gives 1, 0 or -errno.
std::int64_t matches(const OpenFile &book, std::int64_t size, const Undo &undo)
{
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
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool isOld = i < undo.oldBytes.size() && now[i] == undo.oldBytes[i];
        const bool isNew = now[i] == newBytes[i];
        const bool unwritten = i >= undo.oldBytes.size() && now[i] == 0;
        if (!isOld && !isNew && !unwritten)
            return 0;
    }
    std::uint64_t digest = 0;
    if (const auto rc = DigestOutside(book, undo.oldSize, undo.offset, undo.newEnd(), digest);
        rc < 0)
        return rc;
    return digest == undo.digest ? 1 : 0;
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
                             const StaleUndoHandler &onStale)
{
    StaleUndo stale{bookPath, {}};
    if (const int rc = setAside(files, path, stale.setAsidePath); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    if (onStale)
        onStale(stale);
    return {};
}

} // namespace

std::string UndoPathFor(const std::string &bookPath)
{
    return bookPath + ".undo";
}

int SyncFolderOf(FileApi &files, const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = files.open(folder, OpenMode::Folder);
    if (dir < 0)
        return dir;
    const int rc = files.fsync(dir);
    files.close(dir);
    return rc;
}

std::int64_t DigestOutside(const OpenFile &book, std::int64_t size, std::int64_t skipFrom,
                           std::int64_t skipTo, std::uint64_t &digest)
{
    // Chunk by chunk, and a digest of the chunks' digests: a chunk that lies wholly in a hole
    // of a sparse book reads as zeros, so its digest is known without reading it (a book of
    // 2^31 records is mostly hole). The result does not depend on where the holes are.
    FileApi &files = book.files();
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, kDigestChunk)));
    std::uint64_t zeroChunk = 0;
    bool zeroChunkKnown = false;
    std::int64_t dataAt = -1;
    Digest whole;
    for (std::int64_t from = 0; from < size; from += kDigestChunk) {
        const std::int64_t to = std::min(from + kDigestChunk, size);
        const bool touchesSkip = from < skipTo && skipFrom < to;
        if (!touchesSkip && to - from == kDigestChunk) {
            if (dataAt < from) {
                const auto next = files.nextData(book.fd(), from);
                dataAt = next >= 0 ? next : next == -ENXIO ? size : from;
            }
            if (dataAt >= to) {
                if (!zeroChunkKnown) {
                    std::fill(buffer.begin(), buffer.end(), 0);
                    Digest zeros;
                    zeros.update(buffer.data(), buffer.size());
                    zeroChunk = zeros.finish();
                    zeroChunkKnown = true;
                }
                std::uint8_t word[8];
                put64(word, zeroChunk);
                whole.update(word, sizeof word);
                continue;
            }
        }
        Digest chunk;
        const auto feed = [&](std::int64_t a, std::int64_t b) -> std::int64_t {
            if (a >= b)
                return 0;
            const auto got = readFull(book, buffer.data(), static_cast<std::size_t>(b - a), a);
            if (got < 0)
                return got;
            if (got != b - a)
                return -EIO; // the book is shorter than the size it had under the lock
            chunk.update(buffer.data(), static_cast<std::size_t>(got));
            return 0;
        };
        const std::int64_t gapFrom = touchesSkip ? std::max(from, skipFrom) : to;
        const std::int64_t gapTo = touchesSkip ? std::min(to, skipTo) : to;
        if (const auto rc = feed(from, gapFrom); rc < 0)
            return rc;
        if (const auto rc = feed(gapTo, to); rc < 0)
            return rc;
        std::uint8_t word[8];
        put64(word, chunk.finish());
        whole.update(word, sizeof word);
    }
    digest = whole.finish();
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
                         const StaleUndoHandler &onStale)
{
    FileApi &files = book.files();
    const std::string path = UndoPathFor(bookPath);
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
    // An undo file of the earliest kind says too little to tell whether the book is still as
    // its write left it: set aside like a stale one, never applied.
    if (layout == Layout::Earlier)
        return setAsideAndTell(files, path, bookPath, onStale);
    std::optional<Undo> undo;
    const std::size_t headerSize = headerSizeOf(layout);
    if (image.size() >= headerSize) {
        image.resize(headerSize);
        const std::uint64_t oldLength = get64(image.data() + kOldLengthAt);
        const auto stored = storedNewLength(image, layout);
        if (stored && oldLength <= kMaxNewLength &&
            static_cast<std::uint64_t>(now.size) == oldLength + *stored + headerSize + 8) {
            image.resize(static_cast<std::size_t>(now.size));
            got = readFull(held, image.data() + headerSize, image.size() - headerSize,
                           static_cast<std::int64_t>(headerSize));
            if (got < 0)
                return systemError(StorageFailure::CannotOpen, got);
            if (got == static_cast<std::int64_t>(image.size() - headerSize))
                undo = decode(image);
        }
    }
    if (!undo) {
        // Torn while it was made, so the book was never touched.
        if (const int rc = dropUndo(files, path); rc < 0 && rc != -ENOENT)
            return systemError(StorageFailure::CannotOpen, rc);
        return {};
    }
    if (const int rc = book.restat(); rc < 0)
        return systemError(StorageFailure::CannotOpen, rc);
    const FileStat &st = book.stat();
    std::int64_t fits = 0;
    if (st.device == undo->device && st.inode == undo->inode) {
        fits = matches(book, st.size, *undo);
        if (fits < 0)
            return systemError(StorageFailure::CannotOpen, fits);
    }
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
    return setAsideAndTell(files, path, bookPath, onStale);
}

void DropUndoOf(FileApi &files, const std::string &bookPath)
{
    const std::string path = UndoPathFor(bookPath);
    auto undoFile = OpenFile::open(files, path, OpenMode::ReadOnly);
    if (!undoFile)
        return;
    std::uint8_t magic[sizeof kMagic] = {};
    if (readFull(undoFile.value(), magic, sizeof magic, 0) != sizeof magic)
        return;
    if (const Layout layout = layoutOf(magic); layout == Layout::Packed || layout == Layout::Raw)
        dropUndo(files, path);
}

Result<void> RecoverBeforeReading(FileApi &files, const std::string &bookPath,
                                  const StaleUndoHandler &onStale)
{
    FileStat entry;
    if (const int rc = files.lstat(UndoPathFor(bookPath), entry); rc == -ENOENT || rc == -ENOTDIR)
        return {};
    auto book = OpenFile::open(files, bookPath, OpenMode::ReadWrite);
    if (!book)
        return book.error().failure == StorageFailure::Missing ? Result<void>() : book.error();
    // A write holding the book puts back what it finds itself; a read does not wait for it.
    if (const int rc = files.lock(book.value().fd()); rc < 0)
        return rc == -EWOULDBLOCK ? Result<void>() : systemError(StorageFailure::CannotOpen, rc);
    return RecoverBook(book.value(), bookPath, onStale);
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
    if (const auto rc = DigestOutside(book, size, offset, end, undo.digest); rc < 0)
        return systemError(StorageFailure::ReadFailed, rc);

    // Made under a fresh name and linked into place, so that no existing file is ever opened
    // for writing, and the undo file appears whole and locked. In a folder where no file can be
    // made, or where a file of someone else's has the name, the book is still written (as it
    // always could be), and a failure is then only put back at once.
    const std::string path = UndoPathFor(bookPath);
    std::string fresh;
    const int fd = files.createUnique(path + ".new-", fresh);
    const bool noFilesHere = fd == -EACCES || fd == -EPERM || fd == -EROFS || fd == -ENOSYS;
    if (fd < 0 && !noFilesHere)
        return systemError(StorageFailure::WriteFailed, fd);
    const OpenFile held = OpenFile::adopt(files, fd);
    bool withUndoFile = fd >= 0;
    if (withUndoFile) {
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
