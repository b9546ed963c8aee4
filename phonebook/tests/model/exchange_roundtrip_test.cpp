// A book exported to vCard or CSV and imported into an empty book gives the same non-blank
// records in the same order, byte for byte.

#include "bookfolder.h"

#include "exchange/exchange.h"
#include "model/cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonebook {
namespace {

using exchange::Format;

// Windows-1251 bytes as the UTF-8 text a record holds.
std::string cp(std::string_view bytes)
{
    return Cp1251ToUtf8(bytes);
}

std::string repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<TBookRecord> tableOfRecords()
{
    const std::string ninetyCyrillic = repeat("Щ", 90);
    return {
        {"Иванов", "Иван", "Иванович", "+7 (495) 123-45-67", "ivanov@mail.ru", "123456789"},
        {"Петрова", "", "", "8-812-000", "", ""},
        {"", "Анна", "", "", "", "55555"},
        {"", "", "", "", "", ""}, // a deleted entry: left out of the file, not imported
        {"", "", "", "", "a@b.ru", ""},
        // Every field full: 90 characters, two octets each in UTF-8, so every line folds.
        {ninetyCyrillic, repeat("ж", 90), repeat("Ё", 90), repeat("7", 90), repeat("e", 90),
         repeat("9", 90)},
        // What vCard text and CSV must escape or quote.
        {"Смит, мл.", "Дж;он", "О\\Брайен", "\"123\"", "a,b;c\\d@x.ru", "1;2,3\\4"},
        {" пробел", "хвост ", "  ", "tab\there", "line\nbreak", "icq\nline"},
        {"100%", "a:b", "=3D", "+7 916", "user@пример.рф", "№ 42 %41"},
        // The other characters of the code page: 0x80-0xBF, 0x98 (unassigned) among them.
        {cp("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"),
         cp("\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"),
         cp("\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF"),
         cp("\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF"), "", ""},
        {"", "", "", "", "", ""},
        {"Последний", "", "", "", "", "0"},
    };
}

struct RoundTripCase {
    const char *name;
    Format format;
};

class RoundTripTest : public testing::BookFolder,
                      public ::testing::WithParamInterface<RoundTripCase> {
protected:
    // Exports the book at name; gives the text and checks the export went through.
    std::string exportText(const std::string &name, exchange::ExportOutcome &outcome)
    {
        std::string text;
        outcome = exchange::ExportBook(Storage(base()), at(name), GetParam().format,
                                       [&](std::string_view piece) {
                                           text += piece;
                                           return true;
                                       });
        EXPECT_TRUE(outcome.ok());
        return text;
    }

    void importText(const std::string &text, const std::string &name)
    {
        const auto gathered = exchange::GatherImport(
            text, GetParam().format, false,
            [](const exchange::Contact &contact, const exchange::PlannedContact &plan) {
                EXPECT_TRUE(plan.accepted) << contact.values.Surname;
                EXPECT_TRUE(plan.issues.empty()) << contact.values.Surname;
                EXPECT_TRUE(contact.leftOut.empty()) << contact.values.Surname;
            });
        ASSERT_TRUE(gathered.ok()) << "line " << (gathered.error ? gathered.error->line : 0);
        EXPECT_EQ(gathered.records.Count(), static_cast<std::size_t>(gathered.contacts));
        const auto &records = gathered.records;
        ASSERT_TRUE(exchange::ImportRecords(Storage(base()), at(name), records, true));
    }
};

TEST_P(RoundTripTest, ExportThenImportGivesTheNonBlankRecordsByteForByte)
{
    const auto records = tableOfRecords();
    writeFile("source.dm", bookBytes(records));
    exchange::ExportOutcome outcome;
    const std::string text = exportText("source.dm", outcome);
    EXPECT_EQ(outcome.blank, 2);
    EXPECT_EQ(outcome.written, static_cast<int>(records.size()) - 2);
    // Only control characters other than tab and line feed are beyond vCard text.
    EXPECT_TRUE(outcome.losses.empty());

    importText(text, "copy.dm");
    std::vector<TBookRecord> nonBlank;
    for (const auto &record : records) {
        if (!exchange::IsBlank(record))
            nonBlank.push_back(record);
    }
    EXPECT_TRUE(testing::sameBytes(readFile("copy.dm"), bookBytes(nonBlank)));
}

TEST_P(RoundTripTest, ASecondExportOfTheCopyIsTheSameText)
{
    writeFile("source.dm", bookBytes(tableOfRecords()));
    exchange::ExportOutcome outcome;
    const std::string first = exportText("source.dm", outcome);
    importText(first, "copy.dm");
    EXPECT_EQ(exportText("copy.dm", outcome), first);
}

TEST_P(RoundTripTest, FillerBytesOfTheSourceDoNotTravel)
{
    // Bytes behind the texts carry no meaning; the copy has zero filler as the storage writes.
    const TBookRecord record{"Иванов", "Иван", "", "123", "", ""};
    std::string bytes = bookBytes({record});
    for (int f = 0; f < kBookFieldCount; ++f)
        bytes[f * 91 + 89] = 'x';
    writeFile("source.dm", bytes);
    exchange::ExportOutcome outcome;
    importText(exportText("source.dm", outcome), "copy.dm");
    EXPECT_TRUE(testing::sameBytes(readFile("copy.dm"), bookBytes({record})));
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         ::testing::Values(RoundTripCase{"vcard", Format::VCard},
                                           RoundTripCase{"csv", Format::Csv}),
                         [](const auto &info) { return std::string(info.param.name); });

class ControlCharactersTest : public testing::BookFolder {};

TEST_F(ControlCharactersTest, CsvCarriesThemAndVCardNamesEveryOneItLeavesOut)
{
    const TBookRecord record{cp("a\x01z"), "b\rc", "", cp("1\x7f"), "", cp("\x02")};
    writeFile("source.dm", bookBytes({record}));
    std::string csv;
    ASSERT_TRUE(exchange::ExportBook(Storage(base()), at("source.dm"), Format::Csv,
                                     [&](std::string_view piece) {
                                         csv += piece;
                                         return true;
                                     })
                    .ok());
    const auto read = exchange::ReadContacts(csv, Format::Csv);
    ASSERT_FALSE(read.error);
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.contacts[0].values, record);

    std::string vcard;
    const auto outcome = exchange::ExportBook(Storage(base()), at("source.dm"), Format::VCard,
                                              [&](std::string_view piece) {
                                                  vcard += piece;
                                                  return true;
                                              });
    ASSERT_TRUE(outcome.ok());
    // The ICQ number is a URI and keeps them, percent-encoded.
    const std::vector<exchange::FieldLoss> expected = {
        {0, BookField::Surname, {U'\x01'}},
        {0, BookField::FirstName, {U'\r'}},
        {0, BookField::Phone, {U'\x7f'}},
    };
    EXPECT_EQ(outcome.losses, expected);
    const auto back = exchange::ReadContacts(vcard, Format::VCard);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.contacts[0].values, (TBookRecord{"az", "bc", "", "1", "", cp("\x02")}));
}

} // namespace
} // namespace phonebook
