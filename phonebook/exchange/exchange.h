#pragma once

#include "exchange/contact.h"
#include "model/storage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonebook::exchange {

struct ExportOutcome {
    std::int32_t written = 0; ///< records written, blank ones not counted
    std::int32_t blank = 0;   ///< records whose six fields are empty, left out
    /// Characters the format could not carry, per record and field (vCard text only).
    std::vector<FieldLoss> losses;
    /// The book could not be read; nothing was given to the sink then.
    std::optional<StorageError> bookError;
    /// The sink refused a piece.
    bool outputFailed = false;

    bool ok() const { return !bookError && !outputFailed; }
};

/// Every non-blank record of a book in book order, as vCard 4.0 or as CSV. The book is opened
/// through the storage first (so that a write that failed earlier is put back, and the book
/// must be one the storage can open), then read in large pieces. The text goes to sink in
/// pieces of about 1 MiB and once more at the end; a sink that gives false stops the export.
ExportOutcome ExportBook(const Storage &storage, const std::string &bookPath, Format format,
                         const std::function<bool(std::string_view)> &sink);

/// A value that does not fit a field of the book.
struct FieldIssue {
    BookField field = BookField::Surname;
    /// Characters Windows-1251 cannot hold, each distinct one in order of first appearance.
    std::vector<char32_t> unholdable;
    /// The characters the field can hold, when above 90; 0 when the value fits.
    std::int32_t length = 0;

    bool operator==(const FieldIssue &) const = default;
};

/// Control characters (but tab and line feed) of a value, each distinct one: always left out,
/// as the vCard writer leaves them out; the contact goes in without them.
struct FieldControls {
    BookField field = BookField::Surname;
    std::vector<char32_t> characters;

    bool operator==(const FieldControls &) const = default;
};

struct PlannedContact {
    /// The values cut and cleaned, when shorten was asked for and a value needed it (held
    /// apart: a plan is made for each of many contacts, and few need one).
    std::unique_ptr<TBookRecord> shortened;
    std::vector<FieldIssue> issues;
    std::vector<FieldControls> controls;
    /// No value for any field of the book: such a contact is not imported.
    bool blank = false;
    /// Whether the contact goes into the book.
    bool accepted = false;
};

/// The plan of one contact. A contact with an issue is refused, or, with shorten, goes in with
/// its unholdable characters dropped and each field cut to 90 characters. Control characters
/// are dropped either way (shortened then holds what goes in).
PlannedContact PlanContact(const Contact &contact, bool shorten);

/// One plan per contact, in order.
std::vector<PlannedContact> PlanImport(std::span<const Contact> contacts, bool shorten);

/// Reads a file of the format.
ReadOutcome ReadContacts(std::string_view bytes, Format format);

/// The same, each contact given to each as it is read; the first fault, if any.
std::optional<ReadError> ReadContacts(std::string_view bytes, Format format,
                                      const ContactSink &each);

/// What an import takes from a file before it writes.
struct GatheredImport {
    /// The records of the accepted contacts, in order.
    BookRecordBatch records;
    /// Every contact of the file, accepted or not.
    std::int32_t contacts = 0;
    /// The file's first fault; whatever was gathered before it is not to be written.
    std::optional<ReadError> error;
    /// A record that could not be kept for the write (no memory for it, TooLarge).
    std::optional<StorageError> recordError;

    bool ok() const { return !error && !recordError; }
};

/// Reads a file, plans each contact and encodes the accepted ones for the book as it goes, so
/// that no contact is held longer than its plan takes. A large vCard file is read in pieces
/// side by side, as many as pieces (0: as the machine's processors suit), with the outcome of a
/// reading from the start. report, when given, is then told, in order, of every contact that
/// does not go in whole and unchanged: refused, shortened, blank, or with values left out; it
/// is told nothing when the file has a fault.
GatheredImport
GatherImport(std::string_view bytes, Format format, bool shorten,
             const std::function<void(const Contact &, const PlannedContact &)> &report = {},
             std::size_t pieces = 0, std::int32_t firstLine = 1);

/// What ImportInWindows did.
struct ImportOutcome {
    /// Every contact read, accepted or not, and those accepted.
    std::int32_t contacts = 0;
    std::size_t accepted = 0;
    /// The file's first fault: nothing was written.
    std::optional<ReadError> error;
    /// A record that could not be kept (no memory for it): nothing was written.
    std::optional<StorageError> recordError;
    /// The write (or the making of the book) failed: the book is as it was.
    std::optional<StorageError> bookError;
};

/// Records of about 32 MiB: the most an import holds at once.
inline constexpr std::size_t kWindowRecords = (std::size_t{32} << 20) / kBookRecordSize;

/// GatherImport and ImportRecords for a file of any size, in memory the file and one window
/// of at most windowRecords records take: the file is cut into windows where a card (a row)
/// can begin, each gathered as GatherImport does and written as one piece of the one write
/// (Storage::AppendBookRecordsInPieces), so that a fault in any window, or a failed write,
/// leaves the book as it was. report is told of each window's contacts once that window is
/// read, before the next. Without storage nothing is written (a dry run).
ImportOutcome
ImportInWindows(const Storage *storage, const std::string &bookPath, std::string_view bytes,
                Format format, bool shorten,
                const std::function<void(const Contact &, const PlannedContact &)> &report,
                bool create, std::size_t windowRecords = kWindowRecords);

/// Appends the records to the book as one write (Storage::AppendBookRecords). A missing book
/// fails (Missing) unless create: it is then made empty first, and removed again should the
/// write fail, under the book's lock and only while it is still the empty file made here (a
/// second import may have written to it meanwhile).
Result<void> ImportRecords(const Storage &storage, const std::string &bookPath,
                           const BookRecordBatch &records, bool create);

} // namespace phonebook::exchange
