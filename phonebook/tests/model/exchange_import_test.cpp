// What an import plans for each contact against the limits of the book, and that its one
// write leaves the book as it was when it fails.

#include "bookfolder.h"

#include "exchange/exchange.h"
#include "tests/support/faultyfileapi.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace phonebook {
namespace {

using exchange::Contact;
using exchange::FieldIssue;
using exchange::PlanImport;

std::string times(std::string_view text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

Contact contact(TBookRecord values)
{
    return Contact{std::move(values), {}, 1, {}};
}

TEST(PlanImport, NinetyCharactersFitWhateverTheirUtf8Length)
{
    const auto plans = PlanImport(
        std::vector{contact({times("Ж", 90), times("€", 90), "", "", times("a", 90), ""})}, false);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_TRUE(plans[0].accepted);
    EXPECT_TRUE(plans[0].issues.empty());
}

struct IssueCase {
    const char *name;
    TBookRecord values;
    std::vector<FieldIssue> issues;
    TBookRecord shortened;
};

class PlanIssueTest : public ::testing::TestWithParam<IssueCase> {};

TEST_P(PlanIssueTest, RefusedWithoutShortenAndShortenedWithIt)
{
    const std::vector contacts{contact(GetParam().values)};
    const auto refused = PlanImport(contacts, false);
    EXPECT_FALSE(refused[0].accepted);
    EXPECT_EQ(refused[0].issues, GetParam().issues);
    EXPECT_FALSE(refused[0].shortened); // nothing changed behind the user's back

    const auto shortened = PlanImport(contacts, true);
    EXPECT_TRUE(shortened[0].accepted);
    EXPECT_EQ(shortened[0].issues, GetParam().issues);
    ASSERT_TRUE(shortened[0].shortened);
    EXPECT_EQ(*shortened[0].shortened, GetParam().shortened);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanIssueTest,
                         ::testing::Values(IssueCase{"NinetyOne",
                                                     {times("Я", 91), "", "", "1", "", ""},
                                                     {{BookField::Surname, {}, 91}},
                                                     {times("Я", 90), "", "", "1", "", ""}},
                                           IssueCase{"Unholdable",
                                                     {"Müller", "Zoë 😀😀", "", "", "", "ß"},
                                                     {{BookField::Surname, {U'ü'}, 0},
                                                      {BookField::FirstName, {U'ë', U'😀'}, 0},
                                                      {BookField::Icq, {U'ß'}, 0}},
                                                     {"Mller", "Zo ", "", "", "", ""}},
                                           // Dropped characters do not count towards the 90.
                                           IssueCase{
                                               "BothInOneField",
                                               {"", "", "", times("1", 89) + "☎☎" + "23", "", ""},
                                               {{BookField::Phone, {U'☎'}, 91}},
                                               {"", "", "", times("1", 89) + "2", "", ""}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlanImport, AContactWithNothingForTheBookIsNotImported)
{
    const auto plans =
        PlanImport(std::vector{contact({}), contact({"", "", "", "", "", "😀"})}, true);
    EXPECT_TRUE(plans[0].blank);
    EXPECT_FALSE(plans[0].accepted);
    EXPECT_TRUE(plans[1].blank); // all it had was dropped
    EXPECT_FALSE(plans[1].accepted);
}

std::vector<TBookRecord> recordsOf(const BookRecordBatch &batch)
{
    std::vector<TBookRecord> records;
    for (std::size_t i = 0; i < batch.Count(); ++i)
        records.push_back(DecodeBookRecord(batch.Record(i)));
    return records;
}

BookRecordBatch batchOf(const std::vector<TBookRecord> &records)
{
    BookRecordBatch batch;
    for (const TBookRecord &record : records)
        EXPECT_TRUE(batch.Add(record));
    return batch;
}

TEST(GatherImport, TheAcceptedRecordsAreGatheredInOrderAndTheOthersTold)
{
    const std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n"
                            "А,,,,,\r\nБ😀,,,,,\r\n,,,,,\r\nВ,,,,,\r\n";
    std::vector<std::int32_t> told;
    const auto refused =
        exchange::GatherImport(csv, exchange::Format::Csv, false,
                               [&](const Contact &contact, const exchange::PlannedContact &plan) {
                                   told.push_back(contact.line);
                                   EXPECT_FALSE(plan.accepted) << contact.line;
                               });
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(told, (std::vector<std::int32_t>{3, 4})); // the refused and the blank one
    EXPECT_EQ(refused.contacts, 4);
    EXPECT_EQ(recordsOf(refused.records),
              (std::vector<TBookRecord>{{"А", "", "", "", "", ""}, {"В", "", "", "", "", ""}}));

    const auto shortened = exchange::GatherImport(csv, exchange::Format::Csv, true);
    ASSERT_TRUE(shortened.ok());
    EXPECT_EQ(recordsOf(shortened.records), (std::vector<TBookRecord>{{"А", "", "", "", "", ""},
                                                                      {"Б", "", "", "", "", ""},
                                                                      {"В", "", "", "", "", ""}}));
}

// What the vCard writer leaves out never reaches the book either, whichever way it came: a CR in
// a quoted CSV field, a NUL behind quoted-printable; each is told with the contact.
TEST(GatherImport, ControlCharactersAreLeftOutAndTold)
{
    struct Case {
        exchange::Format format;
        std::string file;
        TBookRecord record;
        std::vector<exchange::FieldControls> controls;
    };
    const std::vector<Case> cases = {
        {exchange::Format::Csv,
         "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n\"Ива\rнов\",Иван,,1,,\r\n",
         {"Иванов", "Иван", "", "1", "", ""},
         {{BookField::Surname, {U'\r'}}}},
        {exchange::Format::VCard,
         "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=00=D0=90;;;;\r\nTEL:1=\r\nEND:VCARD\r\n",
         {"А", "", "", "1=", "", ""},
         {{BookField::Surname, {U'\0'}}}},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<exchange::FieldControls>> told;
        const auto gathered = exchange::GatherImport(
            c.file, c.format, false, [&](const Contact &, const exchange::PlannedContact &plan) {
                told.push_back(plan.controls);
            });
        ASSERT_TRUE(gathered.ok());
        ASSERT_EQ(gathered.records.Count(), 1u);
        EXPECT_EQ(DecodeBookRecord(gathered.records.Record(0)), c.record);
        EXPECT_EQ(told, (std::vector<std::vector<exchange::FieldControls>>{c.controls}));
    }
}

TEST(GatherImport, AFaultAfterGoodContactsIsTheOutcome)
{
    const auto gathered = exchange::GatherImport(
        "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\nА,,,,,\nБ,,,,\n", exchange::Format::Csv, false);
    ASSERT_TRUE(gathered.error);
    EXPECT_EQ(gathered.error->failure, exchange::ReadFailure::WrongColumnCount);
    EXPECT_EQ(gathered.error->line, 3);
    EXPECT_FALSE(gathered.ok());
}

// What a gathering gives, in a form to compare: records, contacts, who was told and the fault.
struct Gathered {
    std::vector<TBookRecord> records;
    std::int32_t contacts = 0;
    std::vector<std::pair<std::int32_t, bool>> told; // line, accepted
    std::optional<exchange::ReadError> error;

    bool operator==(const Gathered &) const = default;
};

Gathered gather(std::string_view text, exchange::Format format, std::size_t pieces)
{
    Gathered out;
    const auto gathered = exchange::GatherImport(
        text, format, false,
        [&](const Contact &contact, const exchange::PlannedContact &plan) {
            out.told.emplace_back(contact.line, plan.accepted);
        },
        pieces);
    out.records = recordsOf(gathered.records);
    out.contacts = gathered.contacts;
    out.error = gathered.error;
    return out;
}

std::string card(int i)
{
    std::string text =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Фамилия" + std::to_string(i) + ";Имя;;;\r\n";
    if (i % 3 == 0) // folded
        text += "EMAIL:user" + std::to_string(i) + "@exa\r\n mple.org\r\n";
    if (i % 4 == 0) // a second phone, told
        text += "TEL:1\r\nTEL:2\r\n";
    if (i % 5 == 0) // a character the book cannot hold: refused, told
        text += "NOTE:x\r\nFN:Zoë\r\nN:;Zoë;;;\r\n";
    if (i % 7 == 0) // a soft line break carries the value on into a line that reads as a card
        text += "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nBEGIN:VCARD\r\n";
    return text + (i % 2 ? "end:vcard\r\n" : "END:VCARD\n\n");
}

// However a file is cut into pieces read side by side, the outcome is a reading from the start.
TEST(GatherImport, PiecesGiveWhatOneReadingGives)
{
    std::string vcards;
    std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n";
    for (int i = 0; i < 60; ++i) {
        vcards += card(i);
        csv += "Ф" + std::to_string(i) + ",И,,1," + (i % 5 == 0 ? "😀" : "") + ",\r\n";
        if (i % 9 == 0)
            csv += "\n\xEF\xBB\xBFФ,,,,,\n"; // a blank line, and a mark that is only text here
    }
    std::string cut = vcards; // a card left open half-way: the fault a reading from the start meets
    cut.insert(cut.find("BEGIN:VCARD", cut.size() / 2), "BEGIN:VCARD\r\nN:Открыта;;;;\r\n");
    std::string badRow = csv;
    badRow.insert(badRow.find("\r\n", badRow.size() * 2 / 3) + 2, "a,b\r\n");
    for (const auto &[text, format] :
         {std::pair{vcards, exchange::Format::VCard}, std::pair{cut, exchange::Format::VCard},
          std::pair{csv, exchange::Format::Csv}, std::pair{badRow, exchange::Format::Csv}}) {
        const Gathered whole = gather(text, format, 1);
        EXPECT_GT(whole.contacts, 0);
        for (const std::size_t pieces : {2u, 3u, 5u, 7u, 16u, 64u})
            EXPECT_EQ(gather(text, format, pieces), whole) << pieces << " pieces";
    }
    EXPECT_FALSE(gather(vcards, exchange::Format::VCard, 1).error);
    EXPECT_EQ(gather(cut, exchange::Format::VCard, 5).error->failure,
              exchange::ReadFailure::NestedCard);
    EXPECT_EQ(gather(badRow, exchange::Format::Csv, 5).error->failure,
              exchange::ReadFailure::WrongColumnCount);
}

class ImportWriteTest : public testing::BookFolder {};

TEST_F(ImportWriteTest, AFailureAnywhereInTheWriteLeavesTheBookAsItWas)
{
    const std::string before = bookBytes({{"Иванов", "", "", "1", "", ""}});
    // In three blocks, as pieces read side by side give them: written one after another.
    auto records = batchOf(std::vector(20, TBookRecord{"Новый", "", "", "2", "", ""}));
    records.Append(batchOf(std::vector(20, TBookRecord{"Новый", "", "", "3", "", ""})));
    records.Append(batchOf(std::vector(10, TBookRecord{"Новый", "", "", "4", "", ""})));
    ASSERT_EQ(records.Parts().size(), 3u);
    FaultyFileApi faults;
    const Storage storage(base(), faults);
    int failures = 0;
    for (std::int64_t n = 1;; ++n) {
        writeFile("b.dm", before);
        faults.reset();
        faults.failAt(n, true);
        if (exchange::ImportRecords(storage, at("b.dm"), records, false)) {
            EXPECT_GT(failures, 3);
            break;
        }
        ++failures;
        faults.reset();
        // What any later opening sees, after the storage has put back what it must.
        EXPECT_EQ(Storage(base()).RecordCount(at("b.dm")).value(), 1) << "call " << n;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), before)) << "call " << n;
    }
    const auto written = recordsOf("b.dm");
    ASSERT_EQ(written.size(), 51u);
    EXPECT_EQ(written[20].Phone, "2");
    EXPECT_EQ(written[21].Phone, "3");
    EXPECT_EQ(written[50].Phone, "4");
}

TEST_F(ImportWriteTest, ABookMadeForTheImportIsRemovedWhenTheWriteFails)
{
    FaultyFileApi faults;
    const Storage storage(base(), faults);
    faults.failAt(1, true, ENOSPC);
    const auto records = batchOf({{"А", "", "", "", "", ""}});
    const auto written = exchange::ImportRecords(storage, at("new.dm"), records, true);
    ASSERT_FALSE(written);
    EXPECT_FALSE(exists("new.dm"));
}

} // namespace
} // namespace phonebook
