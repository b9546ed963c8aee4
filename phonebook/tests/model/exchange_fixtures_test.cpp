// Files as phones and other address books write them, each fixture written by hand from the
// format's public description; every contact read from each is compared whole.

#include "exchange/exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace phonebook::exchange {
namespace {

using Why = LeftOut::Why;

std::string fixture(const std::string &name)
{
    std::ifstream in(std::string(PHONEBOOK_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FixtureCase {
    const char *name;
    const char *file;
    Format format;
    std::vector<Contact> contacts;
};

void PrintTo(const FixtureCase &c, std::ostream *os)
{
    *os << c.file;
}

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, GivesEveryContactWithAllItLeavesOut)
{
    const auto outcome = ReadContacts(fixture(GetParam().file), GetParam().format);
    ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure) << " at line "
                                << outcome.error->line << " " << outcome.error->detail;
    ASSERT_EQ(outcome.contacts.size(), GetParam().contacts.size());
    for (std::size_t i = 0; i < outcome.contacts.size(); ++i) {
        const Contact &got = outcome.contacts[i];
        const Contact &want = GetParam().contacts[i];
        EXPECT_EQ(got.values, want.values) << "contact " << i;
        EXPECT_EQ(got.formattedName, want.formattedName) << "contact " << i;
        EXPECT_EQ(got.line, want.line) << "contact " << i;
        ASSERT_EQ(got.leftOut.size(), want.leftOut.size()) << "contact " << i;
        for (std::size_t k = 0; k < got.leftOut.size(); ++k) {
            EXPECT_EQ(static_cast<int>(got.leftOut[k].why), static_cast<int>(want.leftOut[k].why))
                << "contact " << i << ", left out " << k;
            EXPECT_EQ(got.leftOut[k], want.leftOut[k])
                << "contact " << i << ", left out " << k << ": " << got.leftOut[k].property;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureTest,
    ::testing::Values(
        // iOS ends its lines in CR CR LF.
        FixtureCase{"IphoneCrCrLf",
                    "iphone-crcrlf.vcf",
                    Format::VCard,
                    {{{"Смирнова", "Анна", "Сергеевна", "+7 916 111-22-33", "anna@example.ru", ""},
                      "Анна Сергеевна Смирнова",
                      1,
                      {{Why::NotPreferred, "TEL", "+7 495 222-33-44", 0}}},
                     {{"Orlov", "Pavel", "", "+7 812 333-44-55", "", ""},
                      "Pavel Orlov",
                      10,
                      {{Why::NoPlace, "X-ABLABEL", "", 0}}}}},
        // Comments, an address going on without the blank of a fold, and an organisation in
        // quoted-printable Windows-1251 that says nothing of its charset: each is told and
        // skipped, and all four contacts are read.
        FixtureCase{"Android21AdrAndComments",
                    "android21-adr-comments.vcf",
                    Format::VCard,
                    {{{"Козлов", "Игорь", "", "+79031234567", "", ""},
                      "Игорь Козлов",
                      3,
                      {{Why::Comment, "", "", 1},
                       {Why::Comment, "", "", 2},
                       {Why::NoPlace, "ADR", "", 0},
                       {Why::Continuation, "ADR", "", 9}}},
                     {{"Белова", "Ольга", "", "", "olga@example.ru", ""},
                      "",
                      11,
                      {{Why::Unreadable, "ORG", "", 14}, {Why::Comment, "", "", 17}}},
                     {{"Служба такси", "", "", "8-800-000-00-00", "", ""},
                      "Служба такси",
                      18,
                      {{Why::Comment, "", "", 22}}},
                     {{"Ким", "Виктор", "", "", "", ""}, "", 25, {{Why::NoPlace, "NOTE", "", 0}}}}},
        // "表" is 0x95 0x5C in Shift_JIS: its second byte is a backslash, which is no escape.
        FixtureCase{"ShiftJis",
                    "shift-jis.vcf",
                    Format::VCard,
                    {{{"山田", "太郎", "", "090-1234-5678", "taro@example.jp", ""},
                      "",
                      1,
                      {{Why::NoPlace, "SOUND", "", 0}}},
                     {{"表", "花子", "", "03-1234-5678", "", ""}, "", 8, {}}}},
        FixtureCase{"Koi8R",
                    "koi8-r.vcf",
                    Format::VCard,
                    {{{"Соколов", "Дмитрий", "Андреевич", "+7 383 555-66-77", "", ""},
                      "Дмитрий Соколов",
                      1,
                      {}}}},
        FixtureCase{"Utf16LeVCard",
                    "utf16le-bom.vcf",
                    Format::VCard,
                    {{{"Егоров", "Максим", "", "+7 921 000-00-00", "egorov@example.ru", ""},
                      "Максим Егоров",
                      1,
                      {}}}},
        FixtureCase{"Utf16BeCsv",
                    "utf16be-bom.csv",
                    Format::Csv,
                    {{{"Егорова", "Алла", "", "+7 921 000-00-01", "", "123456"}, "", 2, {}}}},
        // 2.1's bare PREF, 3.0's TYPE=pref, 4.0's lowest PREF=n; the others in file order.
        FixtureCase{
            "PrefInThreeVersions",
            "pref-21-30-40.vcf",
            Format::VCard,
            {{{"Зайцев", "Олег", "", "+7 495 000-00-02", "oleg@work.example", ""},
              "",
              1,
              {{Why::NotPreferred, "TEL", "+7 900 000-00-01", 0},
               {Why::NotPreferred, "EMAIL", "oleg@home.example", 0}}},
             {{"Лебедева", "Ирина", "", "222", "", "444"},
              "Ирина Лебедева",
              9,
              {{Why::NotPreferred, "TEL", "111", 0}, {Why::NotPreferred, "X-ICQ", "333", 0}}},
             {{"Павлов", "Григорий", "", "2", "b@example.org", "666"},
              "Григорий Павлов",
              18,
              {{Why::NotPreferred, "TEL", "1", 0},
               {Why::NotPreferred, "TEL", "3", 0},
               {Why::NotPreferred, "EMAIL", "a@example.org", 0},
               {Why::NotPreferred, "IMPP", "555", 0}}}}},
        // Several values of one field parted by " ::: "; a column without a field is told
        // once, at its first value.
        FixtureCase{"GoogleContacts",
                    "google.csv",
                    Format::Csv,
                    {{{"Петрова", "Мария", "Ивановна", "+7 916 123-45-67", "maria@example.ru", ""},
                      "",
                      2,
                      {{Why::NotFirst, "TEL", "+7 916 765-43-21", 0},
                       {Why::NotFirst, "TEL", "+7 495 000-11-22", 0},
                       {Why::Column, "Organization Name", "", 0},
                       {Why::Column, "Labels", "", 0}}},
                     {{"Brown", "Alex", "", "+1 555 0100", "", ""},
                      "",
                      3,
                      {{Why::Column, "Notes", "", 0}}}}},
        // Semicolons, every field quoted, a line end inside one; the mobile phone before the
        // business phone and the fax.
        FixtureCase{"OutlookWithSemicolons",
                    "outlook-semicolons.csv",
                    Format::Csv,
                    {{{"Волков", "Сергей", "Петрович", "+7 910 000-00-03", "volkov@example.ru", ""},
                      "",
                      2,
                      {{Why::NotFirst, "TEL", "+7 4822 00-00-02", 0},
                       {Why::NotFirst, "TEL", "+7 4822 00-00-01", 0},
                       {Why::Column, "Company", "", 0},
                       {Why::Column, "Business Street", "", 0},
                       {Why::Column, "Business City", "", 0},
                       {Why::NotFirst, "EMAIL", "s.volkov@example.com", 0},
                       {Why::Column, "Notes", "", 0}}},
                     {{"Новикова", "Елена", "", "+7 495 111-22-33", "", ""}, "", 4, {}}}},
        // A display name stands for a contact without names of its own.
        FixtureCase{
            "Thunderbird",
            "thunderbird.csv",
            Format::Csv,
            {{{"Фёдоров", "Николай", "", "+7 926 444-55-66", "nik@example.ru", ""},
              "Николай Фёдоров",
              2,
              {{Why::NotFirst, "TEL", "+7 495 333-44-55", 0}}},
             {{"Книжный клуб", "", "", "", "club@example.ru", ""}, "Книжный клуб", 3, {}}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace phonebook::exchange
