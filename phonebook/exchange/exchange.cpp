#include "exchange/exchange.h"

#include "exchange/bookfile.h"
#include "exchange/csv.h"
#include "exchange/utf8.h"
#include "exchange/vcard.h"
#include "model/cp1251.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace phonebook::exchange {

using namespace detail;

namespace {

constexpr std::size_t kPieceSize = 1 << 20;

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
    for (int f = 0; f < kBookFieldCount; ++f) {
        const std::uint8_t *field = raw + f * (1 + kBookFieldCapacity);
        const int length = std::min<int>(field[0], kBookFieldCapacity);
        std::string &text = record.field(static_cast<BookField>(f));
        text.clear();
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = field[1 + i];
            text.append(table.bytes[b].data(), table.size[b]);
        }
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

void planField(PlannedContact &plan, BookField field, const std::string &value, bool shorten)
{
    FieldIssue issue{field, {}, 0};
    std::string kept;
    kept.reserve(value.size());
    std::int32_t characters = 0;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t start = pos;
        const auto c = nextUtf8(value, pos);
        if (!c) { // not from a reader, which gives UTF-8 only; counted as one unholdable
            issue.unholdable.push_back(U'\uFFFD');
            ++pos;
            continue;
        }
        if (!IsCp1251Char(*c)) {
            if (std::find(issue.unholdable.begin(), issue.unholdable.end(), *c) ==
                issue.unholdable.end())
                issue.unholdable.push_back(*c);
            continue;
        }
        ++characters;
        if (characters <= kBookFieldCapacity)
            kept.append(value, start, pos - start);
    }
    if (characters > kBookFieldCapacity)
        issue.length = characters;
    if (!issue.unholdable.empty() || issue.length > 0)
        plan.issues.push_back(std::move(issue));
    plan.record.field(field) = shorten ? std::move(kept) : value;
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

std::vector<PlannedContact> PlanImport(std::span<const Contact> contacts, bool shorten)
{
    std::vector<PlannedContact> plans;
    plans.reserve(contacts.size());
    for (const Contact &contact : contacts) {
        PlannedContact plan;
        for (int f = 0; f < kBookFieldCount; ++f) {
            const auto field = static_cast<BookField>(f);
            planField(plan, field, contact.values.field(field), shorten);
        }
        plan.blank = IsBlank(plan.record);
        plan.accepted = !plan.blank && (shorten || plan.issues.empty());
        plans.push_back(std::move(plan));
    }
    return plans;
}

ReadOutcome ReadContacts(std::string_view bytes, Format format)
{
    return format == Format::VCard ? ReadVCards(bytes) : ReadCsv(bytes);
}

Result<void> ImportRecords(const Storage &storage, const std::string &bookPath,
                           std::span<const TBookRecord> records, bool create)
{
    bool created = false;
    if (create && !PathExists(bookPath)) {
        if (auto made = CreateEmptyBook(bookPath); !made)
            return made.error();
        created = true;
    }
    auto written = storage.AppendBookRecords(bookPath, records);
    if (!written && created)
        ::unlink(bookPath.c_str());
    return written;
}

} // namespace phonebook::exchange
