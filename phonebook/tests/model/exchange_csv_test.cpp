// The CSV that export writes and import reads (RFC 4180, UTF-8, a header row).

#include "exchange/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace phonebook::exchange {
namespace {

const std::string kHeader = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ";

TEST(CsvWrite, QuotesOnlyWhatNeedsIt)
{
    std::string out;
    AppendCsvHeader(out);
    AppendCsvRow({"Иванов", "", "a,b", "say \"hi\"", " lead", "x\ny"}, out);
    AppendCsvRow({"tail ", "a;b", "", "", "", "\x01"}, out);
    EXPECT_EQ(out, kHeader + "\r\n"
                             "Иванов,,\"a,b\",\"say \"\"hi\"\"\",\" lead\",\"x\ny\"\r\n"
                             "\"tail \",a;b,,,,\"\x01\"\r\n");
}

TEST(CsvRead, ReadsQuotedFieldsAcrossLinesWithCrlfOrLfAndAByteOrderMark)
{
    const auto outcome = ReadCsv("\xEF\xBB\xBF" + kHeader +
                                 "\r\n"
                                 "Иванов,Иван,,\"1,2\",\"a\"\"b\",\"line\r\nnext\"\n"
                                 "\n"
                                 "Петров,,,,,\r\n"
                                 ",,,,,7");
    ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure);
    ASSERT_EQ(outcome.contacts.size(), 3u);
    EXPECT_EQ(outcome.contacts[0].values,
              (TBookRecord{"Иванов", "Иван", "", "1,2", "a\"b", "line\r\nnext"}));
    EXPECT_EQ(outcome.contacts[1].values, (TBookRecord{"Петров", "", "", "", "", ""}));
    EXPECT_EQ(outcome.contacts[2].values, (TBookRecord{"", "", "", "", "", "7"}));
    EXPECT_EQ(outcome.contacts[0].line, 2);
    EXPECT_EQ(outcome.contacts[1].line, 5);
    EXPECT_EQ(outcome.contacts[2].line, 6);
}

TEST(CsvRead, AHeaderAloneIsNoContactAndNoFault)
{
    const auto outcome = ReadCsv(kHeader + "\r\n");
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.contacts.empty());
}

TEST(CsvRead, AnyLineEndEndsARowAndStaysInsideAQuotedField)
{
    for (const std::string end : {"\n", "\r\n", "\r\r\n", "\r"}) {
        const auto outcome =
            ReadCsv(kHeader + end + "А,,,1,,\"x" + end + "y\"" + end + end + "Б,,,,,7" + end);
        ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure);
        ASSERT_EQ(outcome.contacts.size(), 2u);
        EXPECT_EQ(outcome.contacts[0].values, (TBookRecord{"А", "", "", "1", "", "x" + end + "y"}));
        EXPECT_EQ(outcome.contacts[1].values, (TBookRecord{"Б", "", "", "", "", "7"}));
        EXPECT_EQ(outcome.contacts[1].line, 5);
    }
}

TEST(CsvRead, ItsOwnHeaderInAnotherOrderOrWithSemicolonsIsReadByItsNames)
{
    const auto outcome = ReadCsv("Имя;Фамилия;Телефон\nИван;Иванов;1\nПётр;Петров\n");
    ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure);
    ASSERT_EQ(outcome.contacts.size(), 2u);
    EXPECT_EQ(outcome.contacts[0].values, (TBookRecord{"Иванов", "Иван", "", "1", "", ""}));
    // Fields missing at a row's end are empty.
    EXPECT_EQ(outcome.contacts[1].values, (TBookRecord{"Петров", "Пётр", "", "", "", ""}));
}

struct BadCase {
    const char *name;
    std::string file;
    ReadFailure failure;
    std::int32_t line;
    std::int32_t count;
};

class CsvBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(CsvBadInputTest, IsRefusedWholeWithItsLine)
{
    const auto outcome = ReadCsv(GetParam().file);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->failure, GetParam().failure);
    EXPECT_EQ(outcome.error->line, GetParam().line);
    EXPECT_EQ(outcome.error->count, GetParam().count);
    EXPECT_TRUE(outcome.contacts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CsvBadInputTest,
    ::testing::Values(
        BadCase{"FiveColumns", kHeader + "\na,b,c,d,e,f\na,b,c,d,e\n",
                ReadFailure::WrongColumnCount, 3, 5},
        BadCase{"SevenColumns", kHeader + "\na,b,c,d,e,f,g\n", ReadFailure::WrongColumnCount, 2, 7},
        BadCase{"CommaInsideAnUnquotedField", kHeader + "\nСмит, мл.,,,,,\n",
                ReadFailure::WrongColumnCount, 2, 7},
        BadCase{"UnclosedQuote", kHeader + "\na,b,\"c,d,e,f\n", ReadFailure::UnclosedQuote, 2, 0},
        BadCase{"TextAfterAQuote", kHeader + "\na,\"b\"x,c,d,e,f\n", ReadFailure::TextAfterQuote, 2,
                0},
        BadCase{"NoHeader", "Иванов,Иван,,,,\n", ReadFailure::BadHeader, 1, 0},
        BadCase{"OtherHeader", "Name,Phone\nИванов,1\n", ReadFailure::BadHeader, 1, 0},
        BadCase{"AHeaderWithNoColumnOfTheBook", "\nNickname;Notes\nВаня;друг\n",
                ReadFailure::BadHeader, 2, 0},
        BadCase{"MoreColumnsThanTheHeader", "First Name,Last Name\nИван,Иванов\na,b,c\n",
                ReadFailure::WrongColumnCount, 3, 3},
        BadCase{"Utf16CutInACharacter", std::string("\xFE\xFF\0A\0", 5), ReadFailure::NotInCharset,
                1, 0},
        BadCase{"Empty", "", ReadFailure::BadHeader, 1, 0},
        BadCase{"NotUtf8", kHeader + "\n\xC8\xE2\xE0\xED,,,,,\n", ReadFailure::NotText, 2, 0},
        BadCase{"BinaryData",
                std::string("\x7f"
                            "ELF\x02\x01\x01\0\0\0\0\xff\xfe",
                            14),
                ReadFailure::NotText, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace phonebook::exchange
