// Any bytes as a vCard file, as a CSV file and as a book to export: the readers never crash,
// give UTF-8 or a fault, and what the writers write reads back the same. The same text with
// other line ends, or as UTF-16, reads the same.

#include "exchange/csv.h"
#include "exchange/exchange.h"
#include "exchange/utf8.h"
#include "exchange/vcard.h"
#include "model/cp1251.h"
#include "model/records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using namespace phonebook;
using namespace phonebook::exchange;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string csvOf(const TBookRecord &record)
{
    std::string text;
    AppendCsvHeader(text);
    AppendCsvRow(record, text);
    return text;
}

// A record written and read back in both formats is the same, but for what vCard reported
// it could not carry.
void checkWriters(const TBookRecord &record)
{
    const auto csv = ReadCsv(csvOf(record));
    check(!csv.error && csv.contacts.size() == 1 && csv.contacts[0].values == record);

    std::string vcard;
    std::vector<LostCharacter> lost;
    AppendVCard(record, vcard, lost);
    const auto back = ReadVCards(vcard);
    check(!back.error && back.contacts.size() == 1);
    TBookRecord expected = record;
    for (const LostCharacter &l : lost) {
        std::string &field = expected.field(l.field);
        std::erase(field, static_cast<char>(l.character));
    }
    // A record without a name takes its FN back, which is empty then.
    check(back.contacts[0].values == expected);
}

void checkOutcome(std::string_view bytes, Format format)
{
    const ReadOutcome outcome = ReadContacts(bytes, format);
    check(!outcome.error || outcome.contacts.empty());
    for (const Contact &contact : outcome.contacts) {
        for (int f = 0; f < kBookFieldCount; ++f)
            check(IsUtf8(contact.values.field(static_cast<BookField>(f))));
        check(IsUtf8(contact.formattedName));
        check(contact.line >= 1);
    }
    // Gathered as the import does, the records are those the plans accept, in order.
    const GatheredImport gathered = GatherImport(bytes, format, true, {}, 1);
    check(gathered.error == outcome.error && !gathered.recordError);
    if (!gathered.ok()) {
        check(bytes.size() % 16 != 0 ||
              GatherImport(bytes, format, true, {}, 3).error == gathered.error);
        return;
    }
    check(gathered.contacts == static_cast<std::int32_t>(outcome.contacts.size()));
    std::size_t next = 0;
    for (const Contact &contact : outcome.contacts) {
        const PlannedContact plan = PlanContact(contact, true);
        if (!plan.accepted)
            continue;
        const TBookRecord &record = plan.shortened ? *plan.shortened : contact.values;
        check(next < gathered.records.Count());
        // Nothing is cut on the way in: every field fits already.
        check(DecodeBookRecord(gathered.records.Record(next)) == record);
        ++next;
        checkWriters(record);
    }
    check(next == gathered.records.Count());

    // Read in pieces side by side, the file gives the same. Only for one input in 16: a
    // thread costs a sanitized run as much as the rest of it.
    if (bytes.size() % 16 != 0)
        return;
    const GatheredImport pieces = GatherImport(bytes, format, true, {}, 3);
    check(pieces.ok() && pieces.contacts == gathered.contacts &&
          pieces.records.Count() == gathered.records.Count());
    for (std::size_t i = 0; i < pieces.records.Count(); ++i)
        check(pieces.records.Record(i) == gathered.records.Record(i));
}

bool sameContacts(const ReadOutcome &a, const ReadOutcome &b)
{
    return a.error == b.error && a.contacts == b.contacts;
}

// Every LF as CR CR LF, as iOS ends its lines: CR LF becomes CR CR CR LF, still one line end.
std::string withIosLineEnds(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        if (c == '\n')
            out += "\r\r";
        out += c;
    }
    return out;
}

// UTF-8 text as UTF-16 with its byte order mark, in either order.
std::string asUtf16(std::string_view utf8, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    const auto unit = [&](std::uint16_t u) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = *NextUtf8(utf8, pos);
        if (c < 0x10000) {
            unit(static_cast<std::uint16_t>(c));
        } else {
            unit(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            unit(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

// The line ends of a vCard and the UTF-16 form of a file change nothing that is read, and the
// quick count of line ends is that of the lines one by one.
void checkForms(std::string_view bytes)
{
    std::int32_t lines = 0;
    for (std::size_t pos = 0, next = 0; pos < bytes.size(); pos = next) {
        if (exchange::detail::lineEnd(bytes, pos, next) < bytes.size())
            ++lines;
    }
    check(exchange::detail::countLineEnds(bytes) == lines);
    // Four more readings: for one input in four, as the sanitizers make each of them dear.
    if (bytes.size() % 4 != 0)
        return;

    const ReadOutcome vcard = ReadVCards(bytes);
    // (A byte 0x0A of UTF-16 text is half a character, not a line end.)
    if (!bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF"))
        check(sameContacts(ReadVCards(withIosLineEnds(bytes)), vcard));
    if (!IsUtf8(bytes) || bytes.starts_with("\xEF\xBB\xBF"))
        return;
    const bool little = bytes.size() % 2 == 0;
    check(sameContacts(ReadVCards(asUtf16(bytes, little)), vcard));
    check(sameContacts(ReadCsv(asUtf16(bytes, little)), ReadCsv(bytes)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkOutcome(bytes, Format::VCard);
    checkOutcome(bytes, Format::Csv);
    checkForms(bytes);

    // The bytes as book records: every record the export could meet.
    for (std::size_t at = 0; at + kBookRecordSize <= size; at += kBookRecordSize) {
        const TBookRecord record = DecodeBookRecord(
            std::span<const std::uint8_t, kBookRecordSize>(data + at, kBookRecordSize));
        checkWriters(record);
    }
    return 0;
}
