#include "model/records.h"

#include "model/cp1251.h"
#include "model/recordbatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace phonebook {
namespace {

TBookRecord sample()
{
    return TBookRecord{"Иванов", "Иван", "Иванович", "8-495-123", "ivan@mail.ru", "12345"};
}

std::string repeat(const char *utf8, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += utf8;
    return s;
}

TEST(BookRecordBytes, FieldsLieAt91ByteStepsAsLengthAndWindows1251Characters)
{
    const auto encoded = EncodeBookRecord(sample());
    ASSERT_TRUE(encoded);
    const auto &b = encoded.value();
    ASSERT_EQ(b.size(), 546u);
    const std::string expected[] = {"\xC8\xE2\xE0\xED\xEE\xE2",
                                    "\xC8\xE2\xE0\xED",
                                    "\xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7",
                                    "8-495-123",
                                    "ivan@mail.ru",
                                    "12345"};
    for (int f = 0; f < 6; ++f) {
        const int at = 91 * f;
        ASSERT_EQ(b[at], expected[f].size()) << "field " << f;
        EXPECT_EQ(std::string(b.begin() + at + 1, b.begin() + at + 1 + b[at]), expected[f]);
        for (int i = at + 1 + b[at]; i < at + 91; ++i)
            ASSERT_EQ(b[i], 0) << "filler byte " << i;
    }
    EXPECT_EQ(DecodeBookRecord(b), sample());
}

TEST(BookRecordBytes, AFieldKeeps90CharactersAndCutsTheRest)
{
    struct Case {
        std::string text;
        std::string stored;
    } const cases[] = {
        {repeat("Ж", 90), repeat("Ж", 90)},
        {repeat("Ж", 91), repeat("Ж", 90)},
        {repeat("a", 100), repeat("a", 90)},
        {repeat("Я", 89) + "ab", repeat("Я", 89) + "a"},
        {" ", " "},
    };
    for (const auto &c : cases) {
        TBookRecord record;
        record.Email = c.text;
        record.Icq = c.text;
        const auto encoded = EncodeBookRecord(record);
        ASSERT_TRUE(encoded);
        const auto back = DecodeBookRecord(encoded.value());
        EXPECT_EQ(back.Email, c.stored);
        EXPECT_EQ(back.Icq, c.stored);
    }
}

TEST(BookRecordBytes, ABlankRecordIsAllZeroLengthsAndReadsAsSixEmptyTexts)
{
    const auto encoded = EncodeBookRecord(TBookRecord{});
    ASSERT_TRUE(encoded);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(encoded.value()[91 * f], 0);
    EXPECT_EQ(DecodeBookRecord(encoded.value()), TBookRecord{});
}

TEST(BookRecordBytes, ADamagedRecordStillReadsWithLengthsCappedAt90)
{
    BookRecordBytes b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0xFF - i % 256);
    b[0] = 255;  // above the capacity
    b[91] = 91;  // one above
    b[182] = 90; // exactly the capacity
    const auto record = DecodeBookRecord(b);
    for (const auto *text : {&record.Surname, &record.FirstName, &record.Patronymic})
        EXPECT_EQ(Utf8ToCp1251(*text)->size(), 90u);
    // Whatever bytes a foreign file holds, they come back when written again.
    const auto again = EncodeBookRecord(record);
    ASSERT_TRUE(again);
    for (int f = 0; f < 6; ++f) {
        const int length = std::min<int>(b[91 * f], 90);
        ASSERT_EQ(again.value()[91 * f], length);
        for (int i = 1; i <= length; ++i)
            EXPECT_EQ(again.value()[91 * f + i], b[91 * f + i]);
    }
}

TEST(BookRecordBytes, TextOutsideTheCodePageIsRefused)
{
    TBookRecord record = sample();
    record.Patronymic = "Müller";
    const auto encoded = EncodeBookRecord(record);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().failure, StorageFailure::Unencodable);
}

// A batch holds the same bytes EncodeBookRecord gives, one record after another, however far
// it grows past what was reserved, and a record it refuses leaves it as it was.
TEST(BookRecordBatch, HoldsEachRecordAsEncodedAndRefusesWithoutAChange)
{
    BookRecordBatch batch;
    ASSERT_TRUE(batch.Reserve(3));
    const TBookRecord tooLong{repeat("Я", 91), "", "", "1", "", ""};
    const TBookRecord unholdable{"Zoë 😀", "", "", "1", "", ""};
    std::vector<TBookRecord> added;
    for (int i = 0; i < 5000; ++i) { // past the reserve and the first large page
        TBookRecord record = sample();
        record.Phone = std::to_string(i);
        if (i % 2 == 0)
            ASSERT_TRUE(batch.AddWhole(record));
        else
            ASSERT_TRUE(batch.Add(record));
        added.push_back(record);
        EXPECT_FALSE(batch.AddWhole(tooLong));
        EXPECT_FALSE(batch.AddWhole(unholdable));
        EXPECT_EQ(batch.Add(unholdable).error().failure, StorageFailure::Unencodable);
        ASSERT_EQ(batch.Count(), added.size());
    }
    ASSERT_TRUE(batch.Add(tooLong)); // cut to 90, as EncodeBookRecord does
    added.push_back(tooLong);
    ASSERT_EQ(batch.Count(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        ASSERT_EQ(batch.Record(i), EncodeBookRecord(added[i]).value()) << "record " << i;

    // Joined to another batch, the records follow on in one write.
    BookRecordBatch more;
    ASSERT_TRUE(more.Add(sample()));
    batch.Append(std::move(more));
    EXPECT_EQ(more.Count(), 0u);
    ASSERT_EQ(batch.Count(), added.size() + 1);
    EXPECT_EQ(batch.Record(added.size()), EncodeBookRecord(sample()).value());
    ASSERT_TRUE(batch.Add(tooLong));
    EXPECT_EQ(batch.Record(added.size() + 1), EncodeBookRecord(tooLong).value());
    std::size_t bytes = 0;
    for (const auto &part : batch.Parts()) {
        EXPECT_EQ(part.size() % kBookRecordSize, 0u);
        bytes += part.size();
    }
    EXPECT_EQ(bytes, (added.size() + 2) * kBookRecordSize);
}

TEST(ConfigRecordBytes, PathAndNameLieAtOffsets0And101)
{
    const TConfigRecord config{"/home/u/Data/Книга.dm", "Книга.dm"};
    const auto encoded = EncodeConfigRecord(config);
    ASSERT_TRUE(encoded);
    const auto &b = encoded.value();
    ASSERT_EQ(b.size(), 202u);
    const std::string path = "/home/u/Data/\xCA\xED\xE8\xE3\xE0.dm";
    const std::string name = "\xCA\xED\xE8\xE3\xE0.dm";
    EXPECT_EQ(b[0], path.size());
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 1 + b[0]), path);
    EXPECT_EQ(b[101], name.size());
    EXPECT_EQ(std::string(b.begin() + 102, b.begin() + 102 + b[101]), name);
    EXPECT_EQ(DecodeConfigRecord(b), config);
}

TEST(ConfigRecordBytes, TextsOver100BytesAreRefusedNotCut)
{
    struct Case {
        std::string path;
        std::string name;
        bool ok;
    } const cases[] = {
        {repeat("п", 100), "a.dm", true}, // 100 characters are 100 bytes in the file
        {repeat("п", 101), "a.dm", false},
        {"p", repeat("n", 101), false},
        {repeat("/", 100), repeat("n", 100), true},
    };
    for (const auto &c : cases) {
        const auto encoded = EncodeConfigRecord({c.path, c.name});
        EXPECT_EQ(encoded.ok(), c.ok) << c.path.size() << " " << c.name.size();
        if (!c.ok)
            EXPECT_EQ(encoded.error().failure, StorageFailure::PathTooLong);
        else
            EXPECT_EQ(DecodeConfigRecord(encoded.value()), (TConfigRecord{c.path, c.name}));
    }
}

TEST(ConfigRecordBytes, LengthBytesAbove100ReadAs100)
{
    ConfigBytes b{};
    b.fill('x');
    b[0] = 200;
    b[101] = 101;
    const auto config = DecodeConfigRecord(b);
    EXPECT_EQ(config.BookPath, std::string(100, 'x'));
    EXPECT_EQ(config.BookName, std::string(100, 'x'));
}

TEST(RequiredFields, OneNameFieldAndOneContactFieldAreNeeded)
{
    struct Case {
        TBookRecord texts;
        bool onAddPage;
        bool onEditPage;
    } const cases[] = {
        {{"Иванов", "", "", "123", "", ""}, true, true},
        {{"", "", " ", "", "", "5"}, true, true}, // a blank counts as filled
        {{"", "Иван", "", "", "a@b", ""}, true, true},
        {{"Иванов", "", "", "", "", ""}, false, false},
        {{"", "", "", "123", "", ""}, false, false},
        {{"Иванов", "Иван", "Иванович", "", "", ""}, false, false},
        {{"", "", "", "1", "a@b", "5"}, false, false},
        {{}, false, true}, // six empty texts: deleting on the edit page
        {{"", "", "", "", "", " "}, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CheckRequiredFields(c.texts, false), c.onAddPage) << FormatResultLine(c.texts);
        EXPECT_EQ(CheckRequiredFields(c.texts, true), c.onEditPage) << FormatResultLine(c.texts);
    }
}

TEST(ResultLine, SixFieldsJoinedByOneBlankEachEmptyOnesKeepingTheirPlace)
{
    EXPECT_EQ(FormatResultLine(sample()), "Иванов Иван Иванович 8-495-123 ivan@mail.ru 12345");
    EXPECT_EQ(FormatResultLine({"Петров", "", "Петрович", "1", "", ""}), "Петров  Петрович 1  ");
    EXPECT_EQ(FormatResultLine(TBookRecord{}), "     ");
    EXPECT_EQ(FormatResultLine({" ", "", "", "", "", "9"}), "      9");
}

} // namespace
} // namespace phonebook
