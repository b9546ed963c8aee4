#pragma once

// Inside the storage only. Every write to a book runs under an exclusive flock on the book
// and goes through an undo file beside it ("<book>.undo"): the book's size before the write,
// the offset, the old and the new bytes of what is written, a digest of the bytes next to them
// and the time just before the write, made under a fresh name, synced, and linked into place
// before the book is touched; deleted (and the folder synced) once the new bytes are synced.
// A write that fails puts the book back at once; where even that fails, the undo file stays
// and the next opening of the book applies it, but only to a book in a state that the
// interrupted write could have left, modified within that write's span. An undo file that
// finds the book changed otherwise is set aside, never applied.

#include "model/openfile.h"
#include "model/records.h"
#include "model/storage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace phonebook::detail {

std::string UndoPathFor(const std::string &bookPath);

/// The undo file that a write to the book (as fstat describes it) left: its own name's, or,
/// for a book of more than one name, one of the folder's undo files recording its inode.
std::string UndoPathOf(FileApi &files, const std::string &bookPath, const FileStat &book);

/// Whether every name of the book is in its own folder, where UndoPathOf finds its undo file.
bool AllLinksIn(FileApi &files, const std::string &bookPath, const FileStat &book);

/// How long a write waits for another copy's write to the same book.
inline constexpr int kBookLockWaitMs = 2000;

/// Takes the book's write lock, waiting up to kBookLockWaitMs when wait is set; then the
/// size is read afresh. Fails WriteFailed (EWOULDBLOCK) when the lock stays taken, Missing
/// when the book was deleted meanwhile.
Result<void> LockBook(OpenFile &book, bool wait);

/// Applies or sets aside the undo file that a failed write left for the book open (and
/// locked) as book. No undo file, a foreign file of that name, or one that a write in
/// progress holds locked leaves the book alone; one set aside is added to setAsideNow. Fails
/// when the undo file is ours but can neither be applied nor set aside.
Result<void> RecoverBook(OpenFile &book, const std::string &bookPath,
                         std::vector<StaleUndo> &setAsideNow);

/// RecoverBook for an opening that takes no lock: only when an undo file is there, and only
/// when no write holds the book; never waits.
Result<void> RecoverBeforeReading(FileApi &files, const std::string &bookPath,
                                  std::vector<StaleUndo> &setAsideNow);

/// Deletes what killed writes left of their undo files under fresh names: empty ones, and
/// those of our layouts. Only under the book's lock, when no write of it is making one.
void DropStaleTemporaries(FileApi &files, const std::string &undoPath);

/// Deletes the undo file of a book deleted, when it is one of ours.
void DropUndoOf(FileApi &files, const std::string &bookPath);

namespace undo {
struct Image;
}

/// One write of an open book whose lock is held, under one undo file: either all of it is in
/// the book and synced, or (a failure) the book's bytes are exactly as they were. Written
/// at once (WriteOnce: one record over an existing record, or whole records at the end, over
/// a trailing part shorter than a record), or piece by piece at the end (Add, then Commit):
/// each piece's new bytes go to the undo file and are synced before they reach the book.
/// Destroyed without a Commit, it puts the book back.
class GuardedWrite {
public:
    GuardedWrite(const OpenFile &book, std::string bookPath, std::int64_t offset);
    ~GuardedWrite();
    GuardedWrite(const GuardedWrite &) = delete;
    GuardedWrite &operator=(const GuardedWrite &) = delete;

    /// The bytes may come in parts, one after another, every part but the last of whole
    /// records.
    Result<void> WriteOnce(std::span<const std::span<const std::uint8_t>> parts);
    /// Whole records after those written so far.
    Result<void> Add(std::span<const std::span<const std::uint8_t>> parts);
    Result<void> Commit();
    /// Whether the book was (or is being) written without an undo file of its own.
    bool Unprotected() const { return m_begun && !m_undo; }

private:
    Result<void> begin(std::size_t firstLength, undo::Image *image);
    Result<void> writeBook(std::span<const std::span<const std::uint8_t>> parts);
    Result<void> fail(std::int64_t rc);
    void putBack();

    const OpenFile &m_book;
    std::string m_bookPath;
    std::string m_undoPath;
    std::int64_t m_offset;
    std::int64_t m_end;
    std::vector<std::uint8_t> m_oldBytes;
    std::optional<OpenFile> m_held; // the undo file, locked
    std::int64_t m_undoSize = 0;
    std::span<const std::span<const std::uint8_t>> m_first;
    bool m_begun = false; // the book may change from here
    bool m_undo = false;  // an undo file of ours is in place
    bool m_done = false;
};

/// The digest of the book's bytes of [0, size) within 64 KiB before skipFrom and after skipTo:
/// what an undo file records of the book next to the bytes written. -errno on a read failure.
std::int64_t DigestAround(const OpenFile &book, std::int64_t size, std::int64_t skipFrom,
                          std::int64_t skipTo, std::uint64_t &digest);

/// The folder that holds a path, synced; gives 0 or -errno.
int SyncFolderOf(FileApi &files, const std::string &path);

} // namespace phonebook::detail
