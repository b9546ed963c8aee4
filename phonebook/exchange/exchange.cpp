#include "exchange/exchange.h"

#include "exchange/bookfile.h"
#include "exchange/csv.h"
#include "exchange/utf8.h"
#include "exchange/vcard.h"
#include "model/cp1251.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>

namespace phonebook::exchange {

using namespace detail;

namespace {

constexpr std::size_t kPieceSize = 1 << 20;
// Beyond what one write of the storage takes (2 GiB), room is not reserved ahead.
constexpr std::size_t kMostRecordsOfOneWrite = (std::size_t{1} << 31) / kBookRecordSize;

// The UTF-8 form of every Windows-1251 byte, looked up instead of converted per byte.
struct Utf8Table {
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            std::string text;
            appendUtf8(text, Cp1251ToUnicode(static_cast<unsigned char>(b)));
            size[b] = static_cast<std::uint8_t>(text.size());
            std::copy(text.begin(), text.end(), bytes[b].begin());
        }
    }
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> size{};
};

// As DecodeBookRecord, into the strings of a record kept from one to the next.
void decodeInto(const std::uint8_t *raw, TBookRecord &record)
{
    static const Utf8Table table;
    char buffer[kBookFieldCapacity * 3];
    for (int f = 0; f < kBookFieldCount; ++f) {
        const std::uint8_t *field = raw + f * (1 + kBookFieldCapacity);
        const int length = std::min<int>(field[0], kBookFieldCapacity);
        char *at = buffer;
        for (int i = 0; i < length; ++i) {
            // ASCII (numbers, e-mails) eight bytes at a time.
            if (std::uint64_t word; length - i >= 8 && (std::memcpy(&word, field + 1 + i, 8),
                                                        (word & 0x8080808080808080u) == 0)) {
                std::memcpy(at, &word, 8);
                at += 8;
                i += 7;
                continue;
            }
            const std::uint8_t b = field[1 + i];
            if (b < 0x80) {
                *at++ = static_cast<char>(b);
                continue;
            }
            const auto &bytes = table.bytes[b];
            for (int k = 0; k < table.size[b]; ++k)
                *at++ = bytes[k];
        }
        record.field(static_cast<BookField>(f)).assign(buffer, at);
    }
}

void addLoss(std::vector<FieldLoss> &losses, std::int32_t record, const LostCharacter &lost)
{
    auto it = std::find_if(losses.begin(), losses.end(), [&](const FieldLoss &loss) {
        return loss.record == record && loss.field == lost.field;
    });
    if (it == losses.end()) {
        losses.push_back({record, lost.field, {}});
        it = losses.end() - 1;
    }
    if (std::find(it->characters.begin(), it->characters.end(), lost.character) ==
        it->characters.end())
        it->characters.push_back(lost.character);
}

// The characters of a text of ASCII and U+0410..U+044F only; above 90 for any other text.
std::int32_t onlyAsciiAndRussian(std::string_view text)
{
    std::int32_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 == text.size())
            return kBookFieldCapacity + 1;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (!((b == 0xD0 && next >= 0x90 && next <= 0xBF) ||
              (b == 0xD1 && next >= 0x80 && next <= 0x8F)))
            return kBookFieldCapacity + 1;
        i += 2;
    }
    return characters;
}

// The issue of one value, if it has one; the shortened value into kept when asked, its control
// characters into controls.
std::optional<FieldIssue> planField(BookField field, const std::string &value, std::string *kept,
                                    std::vector<char32_t> *controls = nullptr)
{
    // Most values are ASCII and Russian letters, which the book holds whole, one byte a
    // character; only other values are looked at character by character.
    if (onlyAsciiAndRussian(value) <= kBookFieldCapacity && !hasDroppedControl(value)) {
        if (kept)
            *kept = value;
        return std::nullopt;
    }
    FieldIssue issue{field, {}, 0};
    std::int32_t characters = 0;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t start = pos;
        auto c = nextUtf8(value, pos);
        if (!c) { // not from a reader, which gives UTF-8 only
            c = U'\uFFFD';
            ++pos;
        }
        if (isDroppedControl(*c)) { // as the vCard writer leaves them out
            if (controls && std::find(controls->begin(), controls->end(), *c) == controls->end())
                controls->push_back(*c);
            continue;
        }
        if (!IsCp1251Char(*c)) {
            if (std::find(issue.unholdable.begin(), issue.unholdable.end(), *c) ==
                issue.unholdable.end())
                issue.unholdable.push_back(*c);
            continue;
        }
        ++characters;
        if (kept && characters <= kBookFieldCapacity)
            kept->append(value, start, pos - start);
    }
    if (characters > kBookFieldCapacity)
        issue.length = characters;
    if (issue.unholdable.empty() && issue.length == 0)
        return std::nullopt;
    return issue;
}

} // namespace

ExportOutcome ExportBook(const Storage &storage, const std::string &bookPath, Format format,
                         const std::function<bool(std::string_view)> &sink)
{
    ExportOutcome outcome;
    // Through the storage first: it refuses what it cannot open and puts back a failed write.
    if (auto count = storage.RecordCount(bookPath); !count) {
        outcome.bookError = count.error();
        return outcome;
    }
    std::string out;
    out.reserve(kPieceSize + 4096);
    if (format == Format::Csv)
        AppendCsvHeader(out);
    TBookRecord record;
    std::vector<LostCharacter> lost;
    const auto scanned = ScanBook(bookPath, [&](std::int32_t index, const std::uint8_t *raw) {
        if (outcome.outputFailed)
            return;
        decodeInto(raw, record);
        if (IsBlank(record)) {
            ++outcome.blank;
            return;
        }
        if (format == Format::VCard) {
            lost.clear();
            AppendVCard(record, out, lost);
            for (const LostCharacter &l : lost)
                addLoss(outcome.losses, index, l);
        } else {
            AppendCsvRow(record, out);
        }
        ++outcome.written;
        if (out.size() >= kPieceSize) {
            outcome.outputFailed = !sink(out);
            out.clear();
        }
    });
    if (!scanned) {
        outcome.bookError = scanned.error();
        return outcome;
    }
    if (!outcome.outputFailed)
        outcome.outputFailed = !sink(out);
    return outcome;
}

PlannedContact PlanContact(const Contact &contact, bool shorten)
{
    PlannedContact plan;
    const TBookRecord &values = contact.values;
    for (int f = 0; f < kBookFieldCount; ++f) {
        const auto field = static_cast<BookField>(f);
        std::vector<char32_t> controls;
        if (auto issue = planField(field, values.field(field), nullptr, &controls))
            plan.issues.push_back(std::move(*issue));
        if (!controls.empty())
            plan.controls.push_back({field, std::move(controls)});
    }
    const bool refused = !plan.issues.empty();
    if ((shorten && refused) || (!refused && !plan.controls.empty())) {
        plan.shortened = std::make_unique<TBookRecord>(values);
        const auto clean = [&](BookField field) {
            std::string &text = plan.shortened->field(field);
            std::string kept;
            (void)planField(field, text, &kept);
            text = std::move(kept);
        };
        for (int f = 0; f < kBookFieldCount; ++f)
            clean(static_cast<BookField>(f));
    }
    plan.blank = IsBlank(plan.shortened ? *plan.shortened : values);
    plan.accepted = !plan.blank && (shorten || !refused);
    return plan;
}

std::vector<PlannedContact> PlanImport(std::span<const Contact> contacts, bool shorten)
{
    std::vector<PlannedContact> plans;
    plans.reserve(contacts.size());
    for (const Contact &contact : contacts)
        plans.push_back(PlanContact(contact, shorten));
    return plans;
}

ReadOutcome ReadContacts(std::string_view bytes, Format format)
{
    return format == Format::VCard ? ReadVCards(bytes) : ReadCsv(bytes);
}

std::optional<ReadError> ReadContacts(std::string_view bytes, Format format,
                                      const ContactSink &each)
{
    return format == Format::VCard ? ReadVCards(bytes, each) : ReadCsv(bytes, each);
}

namespace {

// A contact the report is told of after the file has been read.
struct Told {
    Contact contact;
    PlannedContact plan;
};

// A part of a file read on its own: lines from firstLine.
struct Piece {
    std::string_view bytes;
    std::int32_t firstLine = 1;
    BookRecordBatch records;
    std::int32_t contacts = 0;
    std::optional<ReadError> error;
    std::optional<StorageError> recordError;
    std::vector<Told> told;
};

void gatherPiece(Piece &piece, Format format, bool shorten, bool telling)
{
    // Room for as many records as the text could hold, so that the batch is not moved as it
    // grows: a row takes a line at least, a card a line beginning with "B". Only the pages
    // used are ever touched.
    std::size_t most = 1;
    if (format == Format::Csv) {
        most += static_cast<std::size_t>(countLineEnds(piece.bytes));
    } else {
        for (std::size_t at = piece.bytes.find_first_of("\r\n"); at != std::string_view::npos;
             at = piece.bytes.find_first_of("\r\n", at + 1)) {
            const char next = at + 1 < piece.bytes.size() ? piece.bytes[at + 1] : '\0';
            most += next == 'B' || next == 'b';
        }
    }
    (void)piece.records.Reserve(std::min(most, kMostRecordsOfOneWrite));
    // Most files hold no control character, nor an escape that could give one.
    const bool controls = mayHoldControls(
        piece.bytes, format == Format::Csv && piece.bytes.find('"') != std::string_view::npos);
    const auto each = [&](Contact &contact) {
        ++piece.contacts;
        if (piece.recordError)
            return;
        // Most contacts fit the book as they are: encoding them is all the planning they need.
        if (!IsBlank(contact.values) && !(controls && hasDroppedControl(contact.values)) &&
            piece.records.AddWhole(contact.values)) {
            if (telling && !contact.leftOut.empty())
                piece.told.push_back({contact, PlannedContact{nullptr, {}, {}, false, true}});
            return;
        }
        PlannedContact plan = PlanContact(contact, shorten);
        // Every value fits once planned, so only memory can refuse it.
        if (plan.accepted) {
            if (auto added = piece.records.Add(plan.shortened ? *plan.shortened : contact.values);
                !added)
                piece.recordError = added.error();
        }
        if (telling)
            piece.told.push_back({contact, std::move(plan)});
    };
    piece.error = format == Format::VCard ? ReadVCards(piece.bytes, each, piece.firstLine)
                                          : ReadCsv(piece.bytes, each, piece.firstLine);
}

// Whether a card can begin at offset: a line "BEGIN:VCARD" after a line that is not cut by
// a quoted-printable soft break (which would carry its value on into this line).
bool cardCanBeginAt(std::string_view bytes, std::size_t offset)
{
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    const std::size_t after = offset + kBegin.size();
    if (!equalsIgnoringCase(bytes.substr(offset, kBegin.size()), kBegin) ||
        (after < bytes.size() && bytes[after] != '\r' && bytes[after] != '\n'))
        return false;
    std::string_view before = bytes.substr(0, offset - 1);
    while (before.ends_with('\r'))
        before.remove_suffix(1);
    return !before.ends_with('=');
}

// The file cut into up to count pieces at line starts, each beginning with a card (a row)
// but the first.
std::vector<Piece> piecesOf(std::string_view bytes, Format format, std::size_t count,
                            std::int32_t firstLine)
{
    std::vector<Piece> pieces(1);
    pieces[0].bytes = bytes;
    pieces[0].firstLine = firstLine;
    std::size_t start = 0;
    for (std::size_t i = 1; i < count; ++i) {
        // The first line from about the i-th part of the bytes on where a card can begin.
        std::size_t at = std::max(start + 1, bytes.size() / count * i);
        for (;; ++at) {
            const std::size_t newline = bytes.find('\n', at - 1);
            if (newline == std::string_view::npos || newline + 1 >= bytes.size())
                return pieces;
            at = newline + 1;
            if (format == Format::Csv || cardCanBeginAt(bytes, at))
                break;
        }
        Piece &last = pieces.back();
        last.bytes = bytes.substr(start, at - start);
        Piece next;
        next.bytes = bytes.substr(at);
        next.firstLine = last.firstLine + countLineEnds(last.bytes);
        pieces.push_back(std::move(next));
        start = at;
    }
    return pieces;
}

// A piece per processor for a large file; below a megabyte one is as quick.
std::size_t pieceCountFor(std::string_view bytes)
{
    constexpr std::size_t kSmallestPiece = std::size_t{1} << 20;
    std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
#ifdef CPU_COUNT
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
#endif
    return std::clamp<std::size_t>(bytes.size() / kSmallestPiece, 1,
                                   std::min<std::size_t>(processors, 8));
}

} // namespace

GatheredImport
GatherImport(std::string_view bytes, Format format, bool shorten,
             const std::function<void(const Contact &, const PlannedContact &)> &report,
             std::size_t pieces, std::int32_t firstLine)
{
    // A CSV file with a quote anywhere is read in one piece (a quoted field may hold line
    // ends, so a line need not begin a row), as is one with another address book's header.
    const bool quoted = format == Format::Csv && !CsvCanBeCut(bytes);
    std::vector<Piece> parts = piecesOf(bytes, format,
                                        quoted       ? 1
                                        : pieces > 0 ? pieces
                                                     : pieceCountFor(bytes),
                                        firstLine);
    const bool telling = static_cast<bool>(report);
    std::vector<std::thread> threads;
    std::size_t here = parts.size(); // pieces from here on are read on this thread
    for (std::size_t i = 1; i < parts.size() && here == parts.size(); ++i) {
        try {
            threads.emplace_back(gatherPiece, std::ref(parts[i]), format, shorten, telling);
        } catch (const std::system_error &) {
            here = i; // no more threads to be had: the rest is read here
        }
    }
    gatherPiece(parts[0], format, shorten, telling);
    for (std::size_t i = here; i < parts.size(); ++i)
        gatherPiece(parts[i], format, shorten, telling);
    for (std::thread &thread : threads)
        thread.join();
    // A fault in a piece is found again from the start, so that it is the one a reading from the
    // start meets first, as is a file with no card at all.
    const bool whole = std::none_of(parts.begin(), parts.end(),
                                    [](const Piece &p) { return p.error.has_value(); });
    const bool none =
        std::all_of(parts.begin(), parts.end(), [](const Piece &p) { return p.contacts == 0; });
    if (parts.size() > 1 && (!whole || none))
        return GatherImport(bytes, format, shorten, report, 1, firstLine);

    GatheredImport gathered;
    gathered.error = parts[0].error;
    for (Piece &part : parts) {
        gathered.contacts += part.contacts;
        if (!gathered.recordError)
            gathered.recordError = part.recordError;
        gathered.records.Append(std::move(part.records));
    }
    if (report && gathered.ok()) {
        for (const Piece &part : parts) {
            for (const Told &told : part.told)
                report(told.contact, told.plan);
        }
    }
    return gathered;
}

namespace {

struct Window {
    std::string_view bytes;
    std::int32_t firstLine = 1;
};

// The file cut into windows of at most records records, each beginning where a card (a row)
// can: for CSV where the quotes before are even, so that no quoted field runs across a cut.
// A row takes a line at least, a card a line beginning with "B".
std::vector<Window> windowsOf(std::string_view bytes, Format format, std::size_t lines)
{
    std::vector<Window> windows;
    std::size_t start = 0;
    std::int32_t firstLine = 1;
    while (start < bytes.size()) {
        std::size_t at = start;
        std::size_t counted = 0;
        std::size_t quotes = 0; // in [start, quotesTo)
        std::size_t quotesTo = start;
        std::size_t cut = bytes.size();
        for (;;) {
            const std::size_t newline = bytes.find('\n', at);
            if (newline == std::string_view::npos || newline + 1 >= bytes.size())
                break;
            at = newline + 1;
            // Every card has a line "BEGIN:VCARD": lines that begin so bound the cards.
            if (format == Format::VCard && bytes[at] != 'B' && bytes[at] != 'b')
                continue;
            if (++counted < lines)
                continue;
            if (format == Format::Csv) {
                quotes += static_cast<std::size_t>(
                    std::count(bytes.begin() + quotesTo, bytes.begin() + at, '"'));
                quotesTo = at;
                if (quotes % 2 == 0) {
                    cut = at;
                    break;
                }
            } else if (cardCanBeginAt(bytes, at)) {
                cut = at;
                break;
            }
        }
        Window window{bytes.substr(start, cut - start), firstLine};
        firstLine +=
            static_cast<std::int32_t>(std::count(window.bytes.begin(), window.bytes.end(), '\n'));
        windows.push_back(window);
        start = cut;
    }
    if (windows.empty())
        windows.push_back({bytes, 1});
    return windows;
}

} // namespace

ImportOutcome
ImportInWindows(const Storage *storage, const std::string &bookPath, std::string_view bytes,
                Format format, bool shorten,
                const std::function<void(const Contact &, const PlannedContact &)> &report,
                bool create, std::size_t windowRecords)
{
    ImportOutcome outcome;
    const std::vector<Window> windows = windowsOf(bytes, format, windowRecords);
    if (windows.size() == 1) {
        GatheredImport gathered = GatherImport(bytes, format, shorten, report);
        outcome.contacts = gathered.contacts;
        outcome.accepted = gathered.records.Count();
        outcome.error = gathered.error;
        outcome.recordError = gathered.recordError;
        if (storage && gathered.ok()) {
            if (auto written = ImportRecords(*storage, bookPath, gathered.records, create);
                !written)
                outcome.bookError = written.error();
        }
        return outcome;
    }

    std::size_t next = 0;
    // The next window's records, or false after the last; a fault stops the import.
    const auto gatherNext = [&](BookRecordBatch &batch) -> Result<bool> {
        while (next < windows.size()) {
            const Window &window = windows[next++];
            GatheredImport gathered =
                GatherImport(window.bytes, format, shorten, report, 0, window.firstLine);
            outcome.contacts += gathered.contacts;
            if (gathered.error && gathered.error->failure != ReadFailure::NoContacts) {
                outcome.error = gathered.error;
                return StorageError{StorageFailure::NoSuchRecord, {}}; // stops the write
            }
            if (gathered.recordError) {
                outcome.recordError = gathered.recordError;
                return *gathered.recordError;
            }
            outcome.accepted += gathered.records.Count();
            if (gathered.records.Count() > 0) {
                batch = std::move(gathered.records);
                return true;
            }
        }
        if (outcome.contacts == 0) {
            ReadError none;
            none.failure = ReadFailure::NoContacts;
            outcome.error = none;
            return StorageError{StorageFailure::NoSuchRecord, {}};
        }
        return false;
    };
    if (!storage) {
        for (;;) {
            BookRecordBatch discarded; // one window at a time, as the write holds them
            auto more = gatherNext(discarded);
            if (!more || !more.value())
                break;
        }
    } else {
        bool created = false;
        BookIdentity made;
        if (create && !PathExists(bookPath)) {
            if (auto creating = CreateEmptyBook(bookPath, &made); !creating) {
                outcome.bookError = creating.error();
                return outcome;
            }
            created = true;
        }
        auto written = storage->AppendBookRecordsInPieces(bookPath, gatherNext);
        if (!written && !outcome.error && !outcome.recordError)
            outcome.bookError = written.error();
        if (!written && created)
            RemoveIfStillEmpty(bookPath, made);
    }
    if (outcome.error) {
        // The fault a reading from the start meets first, found again without keeping a thing.
        if (auto first = ReadContacts(bytes, format, [](Contact &) {}))
            outcome.error = first;
    }
    return outcome;
}

Result<void> ImportRecords(const Storage &storage, const std::string &bookPath,
                           const BookRecordBatch &records, bool create)
{
    bool created = false;
    BookIdentity made;
    if (create && !PathExists(bookPath)) {
        if (auto creating = CreateEmptyBook(bookPath, &made); !creating)
            return creating.error();
        created = true;
    }
    auto written = storage.AppendBookRecords(bookPath, records);
    if (!written && created)
        RemoveIfStillEmpty(bookPath, made);
    return written;
}

} // namespace phonebook::exchange
