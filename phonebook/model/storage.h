#pragma once

#include "model/fileapi.h"
#include "model/recordbatch.h"
#include "model/records.h"
#include "model/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonebook {

namespace detail {
class OpenFile;
}

/// The data folder's configuration file, the books' extension, and the characters a book's
/// name may not hold.
inline constexpr std::string_view kConfigName = "Config.cfg";
inline constexpr std::string_view kBookExtension = ".dm";
inline constexpr std::string_view kForbiddenNameChars = "\"*/:<>?\\|";

/// What a search gives: the result lines found, in file order, and whether it failed.
struct SearchOutcome {
    /// False when the book could not be opened at all; text is then empty.
    bool opened = false;
    /// One FormatResultLine per matching record, also those found before a read failure,
    /// joined by '\n' into one text: a million lines as separate strings take half as much
    /// again. A line holds a line break of its own only where a field of a foreign file does.
    std::string text;
    /// How many lines text holds; none when it is empty.
    std::size_t lineCount = 0;
    /// Set when the book could not be opened or a read failed part-way.
    std::optional<StorageError> error;
};

struct FoundRecord {
    std::int32_t index = 0;
    TBookRecord record;

    bool operator==(const FoundRecord &) const = default;
};

/// An undo file left by an interrupted write that found its book changed by someone else
/// since (a backup restored, a copy, another program): it is not applied but kept, renamed.
struct StaleUndo {
    std::string bookPath;
    std::string setAsidePath;

    bool operator==(const StaleUndo &) const = default;
};

/// What operations found that did not stop them but that the user is to be told.
struct StorageNotices {
    /// Undo files set aside, one for each, by the operation that found it stale.
    std::vector<StaleUndo> setAside;
    /// Books written without an undo file (no file can be made beside them, or a file of
    /// someone else's has its name): a crash during such a write cannot be put back. Each
    /// book once for the life of the Storage.
    std::vector<std::string> unprotected;

    bool empty() const { return setAside.empty() && unprotected.empty(); }
};

/// The data folder "Data" of BaseFolder with "Config.cfg" and the books "*.dm".
///
/// All texts, paths and names are UTF-8; the files hold Windows-1251, converted here. Every
/// operation opens what it needs, works and closes it again before it returns. Both file kinds
/// are opened for reading and writing, also to read: a file that cannot be written cannot be
/// read either. Books are reached by the full path that the configuration's BookPath gives.
class Storage {
public:
    explicit Storage(std::string baseFolder, FileApi &files = SystemFileApi());

    const std::string &BaseFolder() const { return m_baseFolder; }

    /// What the operations since the last call found, taken: the caller tells the user.
    StorageNotices TakeNotices() const { return std::exchange(m_notices, {}); }

    /// The file a BookPath names: its UTF-8 form when that exists, else the Windows-1251 bytes
    /// it is stored as (a name that is not UTF-8, chosen by MakeConfig), else the path itself.
    std::string ResolveBookPath(const std::string &bookPath) const;
    /// BaseFolder + "/Data".
    std::string DataFolder() const;
    /// BaseFolder + "/Data/" + a listed file name.
    std::string BookPathFor(std::string_view listedName) const;

    /// The configuration that chooses a listed book: BookPath is BookPathFor(listedName),
    /// BookName the name. Refused (PathTooLong, Unencodable) when either does not fit the file.
    /// A name that is not UTF-8 goes in as the text its bytes are in Windows-1251, so the file
    /// holds those bytes; refused (AmbiguousName) when a file named that text is in the folder.
    Result<TConfigRecord> MakeConfig(std::string_view listedName) const;

    /// The first 202 bytes of "Config.cfg". Fails (Missing, CannotOpen, ShortConfig, ReadFailed).
    Result<TConfigRecord> ReadConfig() const;

    /// Replaces "Config.cfg" with one record, atomically: a temporary file of a fresh name in
    /// the data folder, written, synced and renamed over the old one, then the folder synced (a
    /// failure of that last sync does not undo the save, as in SQLite). Texts that do not fit
    /// are refused before anything is touched; any failure leaves the old file whole. In a
    /// folder where no file can be made, an existing "Config.cfg" is rewritten in place.
    Result<void> WriteConfig(const TConfigRecord &config) const;

    /// Whether an entry named "Config.cfg", of any kind, is in the data folder. Only "no such
    /// file" says no: a check that fails otherwise says yes.
    bool ConfigExists() const;

    /// Deletes "Config.cfg"; callers may ignore the result.
    Result<void> DeleteConfig() const;

    /// Every entry of the data folder whose name ends in ".dm", of any kind, in the order the
    /// file system lists them. Fails (Missing, ReadFailed) when the folder cannot be listed.
    Result<std::vector<std::string>> ListBooks() const;

    /// Creates the empty book name + ".dm". Refuses an empty name, one holding any of
    /// " * / : < > ? \ | or a character Windows-1251 cannot hold (BadName, Unencodable), and a
    /// name taken already (AlreadyExists): an existing book is never emptied.
    Result<void> CreateBook(std::string_view name) const;

    /// Deletes a listed book (its own bytes, as listed); reports DeleteFailed with the
    /// platform's reason.
    Result<void> DeleteBook(std::string_view listedName) const;

    /// The whole number of 546-byte records in the book.
    Result<std::int32_t> RecordCount(const std::string &bookPath) const;

    /// Record index of the book; NoSuchRecord when the book has no such record.
    Result<TBookRecord> ReadBookRecord(const std::string &bookPath, std::int32_t index) const;

    /// Writes one record at index; index equal to the record count appends (as
    /// AppendBookRecord); beyond it NoSuchRecord. Each field is cut to 90 characters; a text
    /// Windows-1251 cannot hold is refused before the book is opened. A failed write leaves the
    /// book as it was (see below).
    Result<void> WriteBookRecord(const std::string &bookPath, std::int32_t index,
                                 const TBookRecord &record) const;

    /// Writes the record at byte 546 x record count of an existing book (a missing book is not
    /// created) and syncs it. A failed write cuts the book back to its whole records.
    ///
    /// Every write holds an exclusive lock on the book from reading its size to confirming
    /// the record, and waits about two seconds for another copy's write to end. Reads take no
    /// lock. Writes keep an undo file beside the book ("<book>.undo") until the record is
    /// synced; should a failed write not be put back at once, the next opening of the book by
    /// any operation puts it back, if the book is as the write could have left it.
    Result<void> AppendBookRecord(const std::string &bookPath, const TBookRecord &record) const;

    /// Appends the records at byte 546 x record count of an existing book as one write, under
    /// one undo file: either all of them are in the book and synced, or (a failure) the book is
    /// as it was. Texts Windows-1251 cannot hold refuse the whole batch before the book is
    /// opened; an empty batch writes nothing.
    Result<void> AppendBookRecords(const std::string &bookPath,
                                   std::span<const TBookRecord> records) const;
    /// The same for records encoded already, as an import gathers them.
    Result<void> AppendBookRecords(const std::string &bookPath, const BookRecordBatch &batch) const;

    /// The same for records given in pieces, as next fills each (an empty batch) and says
    /// whether it did: one lock, one undo file, one write, held in memory a piece at a time.
    /// A failure of next (it gives the error) or of the write leaves the book as it was.
    Result<void>
    AppendBookRecordsInPieces(const std::string &bookPath,
                              const std::function<Result<bool>(BookRecordBatch &)> &next) const;

    /// WriteBookRecord over an existing record, only while it is still expected (the record
    /// read before, compared as text): RecordChanged when the book no longer holds it there.
    Result<void> ReplaceBookRecord(const std::string &bookPath, std::int32_t index,
                                   const TBookRecord &expected, const TBookRecord &record) const;

    /// The whole of a file of the data folder (the icon, the sound), read without waiting:
    /// refused (CannotOpen) unless it is a plain file, and (TooLarge) above maxBytes.
    Result<std::vector<std::uint8_t>> ReadDataFile(std::string_view name,
                                                   std::int64_t maxBytes) const;

    /// Every record whose field equals value exactly (same characters, case and blanks
    /// counting), one pass in file order. A value Windows-1251 cannot hold matches nothing.
    SearchOutcome SearchBook(const std::string &bookPath, SearchField field,
                             std::string_view value) const;

    /// The first record at or after startIndex (below 0 counts as 0) whose Surname equals
    /// surname exactly, or nothing.
    Result<std::optional<FoundRecord>> FindBySurname(const std::string &bookPath,
                                                     std::string_view surname,
                                                     std::int32_t startIndex) const;

private:
    std::string bookFileFor(const std::string &bookPath) const;
    Result<void> lockFolder(const detail::OpenFile &folder) const;
    void dropStaleConfigTemporaries(const std::string &data) const;
    void noteSetAside(std::vector<StaleUndo> &setAside) const;
    Result<void> guardedWrite(const detail::OpenFile &book, const std::string &path,
                              std::int64_t offset,
                              std::span<const std::span<const std::uint8_t>> parts) const;
    void noteUnprotected(const std::string &path) const;
    Result<detail::OpenFile> openForReading(const std::string &bookPath) const;
    /// Also gives the path of the file opened.
    Result<detail::OpenFile> openForWriting(const std::string &bookPath, std::string &path) const;

    std::string m_baseFolder;
    FileApi &m_files;
    mutable StorageNotices m_notices;
    mutable std::set<std::string> m_toldUnprotected;
};

} // namespace phonebook
