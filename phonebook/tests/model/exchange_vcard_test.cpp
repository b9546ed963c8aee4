// vCards as address books and phones write them (2.1, 3.0, 4.0), and the vCard 4.0 written.

#include "exchange/vcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonebook::exchange {
namespace {

std::string crlf(std::string text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct CardCase {
    const char *name;
    std::string file;
    TBookRecord expected;
    std::vector<LeftOut> leftOut;
};

class VCardReadTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(VCardReadTest, TakesTheFieldsOfTheBook)
{
    const auto outcome = ReadVCards(GetParam().file);
    ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure) << " at line "
                                << outcome.error->line;
    ASSERT_EQ(outcome.contacts.size(), 1u);
    EXPECT_EQ(outcome.contacts[0].values, GetParam().expected);
    EXPECT_EQ(outcome.contacts[0].leftOut, GetParam().leftOut);
}

using Why = LeftOut::Why;

// Each fixture written by hand after the rules of RFC 6350, RFC 2426 and vCard 2.1.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, VCardReadTest,
    ::testing::Values(
        CardCase{"Version40Crlf",
                 crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Иванов Иван\nN:Иванов;Иван;Иванович;;\n"
                      "TEL;TYPE=cell:+7 916 000-00-00\nEMAIL:ivan@example.ru\n"
                      "IMPP:icq:123456\nEND:VCARD\n"),
                 {"Иванов", "Иван", "Иванович", "+7 916 000-00-00", "ivan@example.ru", "123456"},
                 {}},
        CardCase{"Version30LfLowerCase",
                 "begin:vcard\nversion:3.0\nn:Петров;Пётр;;;\nfn:Пётр Петров\n"
                 "tel;type=HOME,voice:123\nemail;type=internet,pref:p@example.ru\nend:vcard\n",
                 {"Петров", "Пётр", "", "123", "p@example.ru", ""},
                 {}},
        CardCase{"BeginAndEndInMixedCase",
                 "Begin:VCard\nVERSION:3.0\nN:Сидоров;;;;\nTEL:1\neNd:vCaRd\n",
                 {"Сидоров", "", "", "1", "", ""},
                 {}},
        // RFC 6350 3.2: a line break and one blank are taken out; a fold may split a character.
        CardCase{"FoldedLines40",
                 crlf("BEGIN:VCARD\nVERSION:4.0\nFN:x\nN:Кон\n стантинопольский;Ив\n\tан;;;\n"
                      "EMAIL:very.long.address\n @example.ru\nTEL:\xD0\n \x96\nEND:VCARD\n"),
                 {"Константинопольский", "Иван", "", "Ж", "very.long.address@example.ru", ""},
                 {}},
        // vCard 2.1 keeps the blank where a line was folded.
        CardCase{"FoldedLines21KeepTheBlank",
                 crlf("BEGIN:VCARD\nVERSION:2.1\nN:Иванов;Иван\n Петрович\nEND:VCARD\n"),
                 {"Иванов", "Иван Петрович", "", "", "", ""},
                 {}},
        CardCase{"QuotedPrintableUtf8WithSoftBreaks21",
                 crlf("BEGIN:VCARD\nVERSION:2.1\n"
                      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=\n"
                      "=D0=B2;=D0=98=D0=B2=D0=B0=D0=BD;;;\n"
                      "TEL;CELL;PREF:+79160000000\nEND:VCARD\n"),
                 {"Иванов", "Иван", "", "+79160000000", "", ""},
                 {}},
        CardCase{"QuotedPrintableWindows1251BareParameter",
                 crlf("BEGIN:VCARD\nVERSION:2.1\n"
                      "N;charset=windows-1251;quoted-printable:=C8=E2=E0=ED=EE=E2;=CF=B8=F2=F0;;;\n"
                      "NOTE;QUOTED-PRINTABLE:first=0D=0A=\nsecond\n"
                      "TEL;HOME:1\nEND:VCARD\n"),
                 {"Иванов", "Пётр", "", "1", "", ""},
                 {{Why::NoPlace, "NOTE", ""}}},
        CardCase{"RawWindows1251WithCharset30",
                 "BEGIN:VCARD\nVERSION:3.0\nN;CHARSET=CP1251:\xD1\xE8\xE4\xEE\xF0\xEE\xE2;;;;\n"
                 "END:VCARD\n",
                 {"Сидоров", "", "", "", "", ""},
                 {}},
        CardCase{"SeveralPhonesAndMailsKeepTheFirst",
                 "BEGIN:VCARD\nVERSION:3.0\nN:Иванов;;;;\nTEL;TYPE=work:111\nTEL;TYPE=cell:222\n"
                 "EMAIL:a@x.ru\nTEL:333\nEMAIL:b@x.ru\nEND:VCARD\n",
                 {"Иванов", "", "", "111", "a@x.ru", ""},
                 {{Why::NotFirst, "TEL", "222"},
                  {Why::NotFirst, "TEL", "333"},
                  {Why::NotFirst, "EMAIL", "b@x.ru"}}},
        CardCase{"OnlyFnIsTheSurnameWhole",
                 "BEGIN:VCARD\nVERSION:3.0\nFN:Мария Петровна Смирнова\nTEL:5\nEND:VCARD\n",
                 {"Мария Петровна Смирнова", "", "", "5", "", ""},
                 {}},
        CardCase{"EmptyNTakesTheFn",
                 "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:ООО Ромашка\nTEL:5\nEND:VCARD\n",
                 {"ООО Ромашка", "", "", "5", "", ""},
                 {}},
        CardCase{"EscapesOfText",
                 "BEGIN:VCARD\nVERSION:4.0\nFN:x\nN:Смит\\, мл.;Дж\\;он;a\\\\b;;\n"
                 "TEL:1\\,2\nEMAIL:line\\nbreak\nEND:VCARD\n",
                 {"Смит, мл.", "Дж;он", "a\\b", "1,2", "line\nbreak", ""},
                 {}},
        CardCase{"GroupsIcqAndWhatHasNoField",
                 "BEGIN:VCARD\nVERSION:3.0\nN:Д;;;Dr.;\nitem1.EMAIL;type=INTERNET:d@x.ru\n"
                 "item1.X-ABLabel:home\nX-ICQ:4242\nIMPP:xmpp:d@jabber.ru\nADR:;;ул. Ленина;;;;\n"
                 "ORG:Рога и копыта\nEND:VCARD\n",
                 {"Д", "", "", "", "d@x.ru", "4242"},
                 {{Why::NoPlace, "N", "Dr."},
                  {Why::NoPlace, "X-ABLABEL", ""},
                  {Why::NoPlace, "IMPP", "xmpp:d@jabber.ru"},
                  {Why::NoPlace, "ADR", ""},
                  {Why::NoPlace, "ORG", ""}}},
        CardCase{"TelUriAndPercentEncodedIcq40",
                 crlf("BEGIN:VCARD\nVERSION:4.0\nFN:x\nN:x;;;;\nTEL;VALUE=uri;TYPE=cell:tel:+7-916-"
                      "000\nIMPP;PREF=1:ICQ:%E2%84%96%2042\nEND:VCARD\n"),
                 {"x", "", "", "+7-916-000", "", "№ 42"},
                 {}},
        // %XX escapes that give no UTF-8 are kept as they are.
        CardCase{"PercentEscapesThatAreNoText",
                 "BEGIN:VCARD\nN:x;;;;\nTEL;VALUE=uri:tel:+7%96\nIMPP:icq:%FF1\nEND:VCARD\n",
                 {"x", "", "", "+7%96", "", "%FF1"},
                 {}},
        CardCase{
            "Base64PhotoOf21RunsToABlankLine",
            crlf("BEGIN:VCARD\nVERSION:2.1\nN:Фото;;;;\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\n"
                 "    /9j/4AAQSkZJRgABAQEASABIAAD\n2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAo\n"
                 "\nTEL:7\nEND:VCARD\n"),
            {"Фото", "", "", "7", "", ""},
            {{Why::NoPlace, "PHOTO", ""}}},
        CardCase{"FoldedBase64PhotoOf30",
                 "BEGIN:VCARD\nVERSION:3.0\nN:Фото;;;;\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZ\n"
                 " JRgABAQEASABIAAD\nEMAIL:f@x.ru\nEND:VCARD\n",
                 {"Фото", "", "", "", "f@x.ru", ""},
                 {{Why::NoPlace, "PHOTO", ""}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VCardRead, ReadsEveryCardInOrderWithItsLine)
{
    const auto outcome = ReadVCards("\xEF\xBB\xBF"
                                    "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n\n"
                                    "BEGIN:VCARD\r\nN:Б;;;;\r\nEND:VCARD\r\n"
                                    "BEGIN:VCARD\nN:В;;;;\nEND:VCARD");
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.contacts.size(), 3u);
    EXPECT_EQ(outcome.contacts[0].values.Surname, "А");
    EXPECT_EQ(outcome.contacts[1].values.Surname, "Б");
    EXPECT_EQ(outcome.contacts[2].values.Surname, "В");
    EXPECT_EQ(outcome.contacts[1].line, 5);
    EXPECT_EQ(outcome.contacts[2].line, 8);
}

struct BadCase {
    const char *name;
    std::string file;
    ReadFailure failure;
    std::int32_t line;
};

class VCardBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(VCardBadInputTest, IsRefusedWholeWithItsLine)
{
    const auto outcome = ReadVCards(GetParam().file);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->failure, GetParam().failure);
    EXPECT_EQ(outcome.error->line, GetParam().line);
    EXPECT_TRUE(outcome.contacts.empty());
}

const std::string kGood = "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, VCardBadInputTest,
    ::testing::Values(
        BadCase{"CutInTheMiddle", kGood + "BEGIN:VCARD\nVERSION:3.0\nN:Б;;;;\nTEL:12",
                ReadFailure::CardNotClosed, 4},
        BadCase{"CutInAQuotedPrintableValue",
                kGood + "BEGIN:VCARD\nN;QUOTED-PRINTABLE:=D0=98=", ReadFailure::CardNotClosed, 4},
        BadCase{"EndWithoutBegin", kGood + "END:VCARD\n", ReadFailure::EndWithoutBegin, 4},
        BadCase{"BeginInsideACard", "BEGIN:VCARD\nN:А;;;;\nBEGIN:VCARD\nEND:VCARD\n",
                ReadFailure::NestedCard, 3},
        BadCase{"TextOutsideACard", kGood + "hello\n", ReadFailure::LineOutsideCard, 4},
        BadCase{"ALineWithoutAName", "BEGIN:VCARD\nN:А;;;;\njust text\nEND:VCARD\n",
                ReadFailure::BadLine, 3},
        BadCase{"NotUtf8WithoutCharset", "BEGIN:VCARD\nN:\xC8\xE2\xE0\xED;;;;\nEND:VCARD\n",
                ReadFailure::NotText, 2},
        BadCase{"UnknownCharset", "BEGIN:VCARD\nN;CHARSET=X-NO-SUCH-CODE:\xE9;;;;\nEND:VCARD\n",
                ReadFailure::UnknownCharset, 2},
        // What leaves a kept field unknown, or the card's structure broken, still stops it.
        BadCase{"ContinuationOfAKeptProperty", "BEGIN:VCARD\nTEL:1\n2\nEND:VCARD\n",
                ReadFailure::BadLine, 3},
        BadCase{"NamelessLineRightAfterBegin", "BEGIN:VCARD\njust text\nEND:VCARD\n",
                ReadFailure::BadLine, 2},
        BadCase{"KeptNotInItsCharset", "BEGIN:VCARD\nN;CHARSET=UTF-8:\xC8\xE2;;;;\nEND:VCARD\n",
                ReadFailure::NotInCharset, 2},
        BadCase{"KeptShiftJisCutInACharacter",
                "BEGIN:VCARD\nTEL;CHARSET=SHIFT_JIS:\x95\nEND:VCARD\n", ReadFailure::NotInCharset,
                2},
        BadCase{"Utf16CutInACharacter", std::string("\xFF\xFEN\0\n\0\x41", 7),
                ReadFailure::NotInCharset, 2},
        BadCase{"BinaryData", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                ReadFailure::LineOutsideCard, 1},
        BadCase{"Empty", "", ReadFailure::NoContacts, 0},
        BadCase{"OnlyBlankLines", "\n \r\n\t\n", ReadFailure::NoContacts, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// Every line end is one: LF, CR LF, CR CR LF (iOS), a lone CR (old Macintosh), mixed.
TEST(VCardRead, AnyLineEndGivesTheSameCardsAndLines)
{
    const std::string lf = "BEGIN:VCARD\nN:А;;;;\nTEL:1\n\nEND:VCARD\nBEGIN:VCARD\nN:Б;;;;\n"
                           "EMAIL:b@x.ru\nEND:VCARD\n";
    const auto replaced = [&](std::string_view end) {
        std::string out;
        for (const char c : lf) {
            if (c == '\n')
                out += end;
            else
                out += c;
        }
        return out;
    };
    const std::string mixed = "BEGIN:VCARD\r\r\nN:А;;;;\rTEL:1\n\r\nEND:VCARD\r"
                              "BEGIN:VCARD\nN:Б;;;;\r\r\r\nEMAIL:b@x.ru\r\nEND:VCARD";
    for (const std::string &file :
         {lf, replaced("\r\n"), replaced("\r\r\n"), replaced("\r"), replaced("\r\r\r\n"), mixed}) {
        const auto outcome = ReadVCards(file);
        ASSERT_FALSE(outcome.error)
            << static_cast<int>(outcome.error->failure) << " at line " << outcome.error->line;
        ASSERT_EQ(outcome.contacts.size(), 2u);
        EXPECT_EQ(outcome.contacts[0].values, (TBookRecord{"А", "", "", "1", "", ""}));
        EXPECT_EQ(outcome.contacts[1].values, (TBookRecord{"Б", "", "", "", "b@x.ru", ""}));
        EXPECT_EQ(outcome.contacts[1].line, 6);
        EXPECT_TRUE(outcome.contacts[0].leftOut.empty());
    }
}

// A line the reader cannot take in a property the book does not keep is told and skipped;
// the same in a kept one, or in the card's structure, stops the reading.
struct SkipCase {
    const char *name;
    std::string lines; // between N and END
    std::vector<LeftOut> leftOut;
    TBookRecord values;
};

class VCardSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(VCardSkipTest, IsToldAndTheCardGoesOn)
{
    const auto outcome =
        ReadVCards("BEGIN:VCARD\nVERSION:2.1\nN:Ан;;;;\n" + GetParam().lines + "END:VCARD\n");
    ASSERT_FALSE(outcome.error) << static_cast<int>(outcome.error->failure) << " at line "
                                << outcome.error->line;
    ASSERT_EQ(outcome.contacts.size(), 1u);
    EXPECT_EQ(outcome.contacts[0].leftOut, GetParam().leftOut);
    EXPECT_EQ(outcome.contacts[0].values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Skipped, VCardSkipTest,
    ::testing::Values(SkipCase{"ContinuationOfAnUnkeptProperty",
                               "ORG:Рога\nи копыта\nTEL:1\n",
                               {{Why::NoPlace, "ORG", "", 0}, {Why::Continuation, "ORG", "", 5}},
                               {"Ан", "", "", "1", "", ""}},
                      SkipCase{"Comment",
                               "# exported\nTEL:1\n",
                               {{Why::Comment, "", "", 4}},
                               {"Ан", "", "", "1", "", ""}},
                      SkipCase{"UnkeptNotUtf8",
                               "NOTE:\xC8\xE2\nTEL:1\n",
                               {{Why::Unreadable, "NOTE", "", 4}},
                               {"Ан", "", "", "1", "", ""}},
                      SkipCase{"UnkeptNotInItsCharset",
                               "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C8=E2\nTEL:1\n",
                               {{Why::Unreadable, "ORG", "UTF-8", 4}},
                               {"Ан", "", "", "1", "", ""}},
                      SkipCase{"UnkeptUnknownCharset",
                               "ORG;CHARSET=X-NO-SUCH-CODE:x\nTEL:1\n",
                               {{Why::UnknownCharset, "ORG", "X-NO-SUCH-CODE", 4}},
                               {"Ан", "", "", "1", "", ""}},
                      // Kept as it stands, and told.
                      SkipCase{"MalformedQuotedPrintable",
                               "TEL;ENCODING=QUOTED-PRINTABLE:1=ZZ2=3\n",
                               {{Why::BadQuotedPrintable, "TEL", "1=ZZ2=3", 4}},
                               {"Ан", "", "", "1=ZZ2=3", "", ""}},
                      SkipCase{"Windows1252AndIso88595ThroughIconv",
                               "ORG;CHARSET=WINDOWS-1252:Caf\xE9\n"
                               "EMAIL;CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=B0=D1@x.ru\n"
                               "TEL;CHARSET=GB18030:\xB5\xE7 1\n",
                               {{Why::NoPlace, "ORG", "", 0}},
                               {"Ан", "", "", "电 1", "Аб@x.ru", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VCardWrite, WritesVersion4WithFnNAndTheFilledFieldsOnly)
{
    std::string out;
    std::vector<LostCharacter> lost;
    AppendVCard({"Иванов", "Иван", "", "", "i@x.ru", "42"}, out, lost);
    EXPECT_EQ(out, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Иванов Иван\r\nN:Иванов;Иван;;;\r\n"
                   "EMAIL:i@x.ru\r\nIMPP:icq:42\r\nEND:VCARD\r\n");
    EXPECT_TRUE(lost.empty());
}

TEST(VCardWrite, FoldsAt75OctetsWithoutSplittingACharacter)
{
    std::string out;
    std::vector<LostCharacter> lost;
    const TBookRecord record{std::string(90 * 2, 'a').substr(0, 90), "", "", "", "", ""};
    std::string cyrillic;
    for (int i = 0; i < 90; ++i)
        cyrillic += "Ж";
    AppendVCard({record.Surname, cyrillic, cyrillic, "", "", ""}, out, lost);
    std::size_t start = 0;
    int physical = 0;
    while (start < out.size()) {
        const std::size_t end = out.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        if (start > 0 && line.starts_with(' ')) {
            // A continuation begins at a character, not inside one.
            ASSERT_GT(line.size(), 1u);
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << physical;
        }
        start = end + 2;
        ++physical;
    }
    EXPECT_GT(physical, 10);
    const auto back = ReadVCards(out);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.contacts[0].values,
              (TBookRecord{record.Surname, cyrillic, cyrillic, "", "", ""}));
}

TEST(VCardWrite, ANamelessRecordHasAnEmptyFnSoThatNoOtherFieldBecomesItsName)
{
    std::string out;
    std::vector<LostCharacter> lost;
    AppendVCard({"", "", "", "123", "", ""}, out, lost);
    EXPECT_NE(out.find("\r\nFN:\r\nN:;;;;\r\nTEL:123\r\n"), std::string::npos) << out;
}

TEST(VCardWrite, NamesOfOnlyCharactersVCardCannotCarryLeaveFnEmptyToo)
{
    // A blank between two names that came out empty would come back as a surname.
    std::string out;
    std::vector<LostCharacter> lost;
    AppendVCard({"\x01", std::string(3, '\0'), "", "5", "", ""}, out, lost);
    EXPECT_NE(out.find("\r\nFN:\r\nN:;;;;\r\n"), std::string::npos) << out;
    EXPECT_EQ(lost.size(), 4u);
    const auto back = ReadVCards(out);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.contacts[0].values, (TBookRecord{"", "", "", "5", "", ""}));
}

} // namespace
} // namespace phonebook::exchange
