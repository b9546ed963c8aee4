#include "bookfolder.h"

#include "model/storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

class StorageTest : public testing::BookFolder {
protected:
    Storage storage() const { return Storage(base()); }
};

// --- "Config.cfg" ---

TEST_F(StorageTest, ConfigIsWrittenAsOne202ByteRecordAndReadBack)
{
    const TConfigRecord config{at("Телефоны.dm"), "Телефоны.dm"};
    ASSERT_TRUE(storage().WriteConfig(config));
    EXPECT_TRUE(testing::sameBytes(readFile("Config.cfg"), configBytes(config)));
    EXPECT_EQ(readFile("Config.cfg").size(), 202u);
    EXPECT_FALSE(exists("Config.cfg.new"));
    const auto read = storage().ReadConfig();
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), config);
}

TEST_F(StorageTest, ConfigReadNeedsAWhole202BytesAndIgnoresWhatFollows)
{
    const std::string first = configBytes({"/a/Data/x.dm", "x.dm"});
    const std::string second = configBytes({"/b/Data/y.dm", "y.dm"});
    struct Case {
        std::string bytes;
        bool ok;
    } const cases[] = {
        {"", false},          {first.substr(0, 150), false}, {first.substr(0, 201), false},
        {first, true},        {first + second, true}, // 404 bytes: the first record
        {first + "\n", true},
    };
    for (const auto &c : cases) {
        writeFile("Config.cfg", c.bytes);
        const auto read = storage().ReadConfig();
        ASSERT_EQ(read.ok(), c.ok) << c.bytes.size() << " bytes";
        if (c.ok)
            EXPECT_EQ(read.value(), (TConfigRecord{"/a/Data/x.dm", "x.dm"}));
        else
            EXPECT_EQ(read.error().failure, StorageFailure::ShortConfig);
    }
    fs::remove(at("Config.cfg"));
    const auto missing = storage().ReadConfig();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().failure, StorageFailure::Missing);
}

TEST_F(StorageTest, WritingTheConfigReplacesALongerOldFileWhole)
{
    writeFile("Config.cfg", configBytes({"/old/Data/a.dm", "a.dm"}) + std::string(300, 'z'));
    const TConfigRecord config{at("b.dm"), "b.dm"};
    ASSERT_TRUE(storage().WriteConfig(config));
    EXPECT_TRUE(testing::sameBytes(readFile("Config.cfg"), configBytes(config)));
}

TEST_F(StorageTest, AConfigThatDoesNotFitIsRefusedAndTheOldOneKept)
{
    const std::string old = configBytes({"/old/Data/a.dm", "a.dm"});
    writeFile("Config.cfg", old);
    struct Case {
        TConfigRecord config;
        StorageFailure failure;
    } const cases[] = {
        {{std::string(101, 'p'), "a.dm"}, StorageFailure::PathTooLong},
        {{"/p/Data/a.dm", std::string(101, 'n')}, StorageFailure::PathTooLong},
        {{"/p/Data/書.dm", "書.dm"}, StorageFailure::Unencodable},
    };
    for (const auto &c : cases) {
        const auto written = storage().WriteConfig(c.config);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().failure, c.failure);
        EXPECT_TRUE(testing::sameBytes(readFile("Config.cfg"), old));
    }
}

TEST(StorageConfig, ChoosingABookWhosePathExceeds100BytesIsRefused)
{
    // A base folder of 70 characters and a name of 40: BookPath would be 116 bytes.
    const std::string base = "/" + std::string(69, 'b');
    const Storage storage(base);
    const std::string name = std::string(37, 'n') + ".dm";
    const auto config = storage.MakeConfig(name);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().failure, StorageFailure::PathTooLong);

    const auto fits = storage.MakeConfig("short.dm");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits.value(), (TConfigRecord{base + "/Data/short.dm", "short.dm"}));
}

TEST_F(StorageTest, ConfigExistsForAnEntryOfAnyKind)
{
    EXPECT_FALSE(storage().ConfigExists());
    fs::create_directory(at("Config.cfg"));
    EXPECT_TRUE(storage().ConfigExists());
    // A folder cannot be read as the configuration, nor be replaced by one.
    EXPECT_EQ(storage().ReadConfig().error().failure, StorageFailure::CannotOpen);
    EXPECT_FALSE(storage().WriteConfig({at("a.dm"), "a.dm"}));
    EXPECT_TRUE(fs::is_directory(at("Config.cfg")));
    fs::remove(at("Config.cfg"));
    writeFile("Config.cfg", "");
    EXPECT_TRUE(storage().ConfigExists());
}

TEST_F(StorageTest, DeletingTheConfigRemovesItAndReportsWhenThereIsNone)
{
    writeFile("Config.cfg", configBytes({"/p", "p"}));
    ASSERT_TRUE(storage().DeleteConfig());
    EXPECT_FALSE(exists("Config.cfg"));
    const auto again = storage().DeleteConfig();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().failure, StorageFailure::DeleteFailed);
}

TEST_F(StorageTest, WithoutADataFolderNothingIsCreated)
{
    fs::remove(data());
    EXPECT_EQ(storage().ReadConfig().error().failure, StorageFailure::Missing);
    EXPECT_EQ(storage().WriteConfig({"/p", "p"}).error().failure, StorageFailure::Missing);
    EXPECT_EQ(storage().ListBooks().error().failure, StorageFailure::Missing);
    EXPECT_EQ(storage().CreateBook("a").error().failure, StorageFailure::Missing);
    EXPECT_FALSE(storage().ConfigExists());
    EXPECT_FALSE(fs::exists(data()));
}

// --- listing, creating and deleting books ---

TEST_F(StorageTest, ListBooksGivesEveryEntryEndingInDmInTheFileSystemsOrder)
{
    for (const char *name : {"b.dm", "a.dm", "Телефоны.dm", "SHOUT.DM", ".dm", "Config.cfg",
                             "x.dmx", "notes.txt", "dm"})
        writeFile(name, "");
    fs::create_directory(at("folder.dm"));
    const auto books = storage().ListBooks();
    ASSERT_TRUE(books);
    const std::set<std::string> expected = {"b.dm",     "a.dm", "Телефоны.dm",
                                            "SHOUT.DM", ".dm",  "folder.dm"};
    EXPECT_EQ(std::set<std::string>(books.value().begin(), books.value().end()), expected);
    EXPECT_EQ(books.value().size(), expected.size());
    // Not sorted: the order is the directory's own.
    std::vector<std::string> listed;
    for (const auto &entry : fs::directory_iterator(data())) {
        const std::string name = entry.path().filename().string();
        if (expected.count(name))
            listed.push_back(name);
    }
    EXPECT_EQ(books.value(), listed);
}

TEST_F(StorageTest, ListBooksOfAFolderWithoutBooksIsEmpty)
{
    writeFile("Config.cfg", configBytes({"/p", "p"}));
    const auto books = storage().ListBooks();
    ASSERT_TRUE(books);
    EXPECT_TRUE(books.value().empty());
}

TEST_F(StorageTest, CreateBookMakesAnEmptyFileOfTheNameWithDm)
{
    ASSERT_TRUE(storage().CreateBook("телефоны"));
    EXPECT_TRUE(fs::is_regular_file(at("телефоны.dm")));
    EXPECT_EQ(fs::file_size(at("телефоны.dm")), 0u);
    EXPECT_EQ(storage().RecordCount(at("телефоны.dm")).value(), 0);
    const auto books = storage().ListBooks();
    ASSERT_TRUE(books);
    EXPECT_EQ(books.value(), std::vector<std::string>{"телефоны.dm"});
}

TEST_F(StorageTest, CreatingAnExistingBookReportsTheClashAndKeepsItsRecords)
{
    const std::string bytes = bookBytes(sampleRecords());
    writeFile("Друзья.dm", bytes);
    const auto created = storage().CreateBook("Друзья");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().failure, StorageFailure::AlreadyExists);
    EXPECT_TRUE(testing::sameBytes(readFile("Друзья.dm"), bytes));
}

TEST_F(StorageTest, CreateBookRefusesNamesItCouldNotHold)
{
    struct Case {
        std::string name;
        StorageFailure failure;
    } const cases[] = {
        {"", StorageFailure::BadName},           {"a\"b", StorageFailure::BadName},
        {"a*", StorageFailure::BadName},         {"../up", StorageFailure::BadName},
        {"c:d", StorageFailure::BadName},        {"<x>", StorageFailure::BadName},
        {"why?", StorageFailure::BadName},       {"a\\b", StorageFailure::BadName},
        {"a|b", StorageFailure::BadName},        {std::string("a\0b", 3), StorageFailure::BadName},
        {"Müller", StorageFailure::Unencodable},
    };
    for (const auto &c : cases) {
        const auto created = storage().CreateBook(c.name);
        ASSERT_FALSE(created) << c.name;
        EXPECT_EQ(created.error().failure, c.failure) << c.name;
    }
    EXPECT_TRUE(fs::is_empty(data()));
    EXPECT_FALSE(fs::exists(base() + "/up.dm"));
    // Blanks, a leading dash and a dot are ordinary characters of a name.
    for (const char *name : {"my book", "-rf", "a.b", " "}) {
        EXPECT_TRUE(storage().CreateBook(name)) << name;
        EXPECT_TRUE(exists(std::string(name) + ".dm")) << name;
    }
}

TEST_F(StorageTest, DeleteBookDeletesAListedFileAndReportsWhatItCouldNot)
{
    writeFile("a.dm", bookBytes(sampleRecords()));
    ASSERT_TRUE(storage().DeleteBook("a.dm"));
    EXPECT_FALSE(exists("a.dm"));

    const auto gone = storage().DeleteBook("a.dm");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().failure, StorageFailure::DeleteFailed);
    EXPECT_EQ(gone.error().system, std::errc::no_such_file_or_directory);

    fs::create_directory(at("folder.dm"));
    EXPECT_EQ(storage().DeleteBook("folder.dm").error().failure, StorageFailure::DeleteFailed);
    EXPECT_TRUE(fs::is_directory(at("folder.dm")));

    std::ofstream(base() + "/outside.dm").put('x');
    for (const char *name : {"", ".", "..", "../outside.dm"})
        EXPECT_EQ(storage().DeleteBook(name).error().failure, StorageFailure::BadName) << name;
    EXPECT_TRUE(fs::exists(base() + "/outside.dm"));
}

// --- records ---

TEST_F(StorageTest, RecordCountIsTheWholeRecordsOfTheFile)
{
    const std::string one = bookBytes({sampleRecords()[0]});
    struct Case {
        std::size_t size;
        std::int32_t count;
    } const cases[] = {{0, 0}, {1, 0}, {545, 0}, {546, 1}, {1000, 1}, {1092, 2}, {1637, 2}};
    for (const auto &c : cases) {
        std::string bytes;
        while (bytes.size() < c.size)
            bytes += one;
        bytes.resize(c.size);
        writeFile("b.dm", bytes);
        const auto count = storage().RecordCount(at("b.dm"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count.value(), c.count) << c.size;
    }
    EXPECT_EQ(storage().RecordCount(at("none.dm")).error().failure, StorageFailure::Missing);
}

TEST_F(StorageTest, RecordsAreAppendedAtTheEndAndReadBackInOrder)
{
    writeFile("b.dm", "");
    const auto records = sampleRecords();
    for (const auto &record : records)
        ASSERT_TRUE(storage().AppendBookRecord(at("b.dm"), record));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes(records)));
    for (std::int32_t i = 0; i < 3; ++i) {
        const auto read = storage().ReadBookRecord(at("b.dm"), i);
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value(), records[i]);
    }
    for (const std::int32_t outside : {3, 100, -1})
        EXPECT_EQ(storage().ReadBookRecord(at("b.dm"), outside).error().failure,
                  StorageFailure::NoSuchRecord);
}

TEST_F(StorageTest, AppendingToA1000ByteBookWritesOverTheTrailingPartAtByte546)
{
    const auto records = sampleRecords();
    writeFile("b.dm", bookBytes({records[0]}) + std::string(454, '\x7f'));
    ASSERT_TRUE(storage().AppendBookRecord(at("b.dm"), records[1]));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes({records[0], records[1]})));
}

TEST_F(StorageTest, ABatchIsAppendedAsOneWriteOverAnyTrailingPart)
{
    const auto records = sampleRecords();
    struct Case {
        const char *name;
        std::string book;
        std::vector<TBookRecord> batch;
        std::string expected;
    };
    const Case cases[] = {
        {"empty book", "", records, bookBytes(records)},
        {"trailing part",
         bookBytes({records[0]}) + std::string(454, '\x7f'),
         {records[1], records[2]},
         bookBytes(records)},
        {"empty batch", bookBytes({records[0]}) + "tail", {}, bookBytes({records[0]}) + "tail"},
    };
    for (const Case &c : cases) {
        writeFile("b.dm", c.book);
        ASSERT_TRUE(storage().AppendBookRecords(at("b.dm"), c.batch)) << c.name;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), c.expected)) << c.name;
        EXPECT_FALSE(exists("b.dm.undo")) << c.name;
    }
    // One text outside the code page refuses the whole batch before the book is touched.
    auto batch = records;
    batch[2].Icq = "Jürgen";
    EXPECT_EQ(storage().AppendBookRecords(at("b.dm"), batch).error().failure,
              StorageFailure::Unencodable);
    EXPECT_EQ(storage().AppendBookRecords(at("none.dm"), records).error().failure,
              StorageFailure::Missing);
    EXPECT_FALSE(exists("none.dm"));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes({records[0]}) + "tail"));
}

TEST_F(StorageTest, AppendingNeverCreatesAMissingBook)
{
    // Also the case of a path cut at 100 characters by an older configuration.
    const std::string full = at("a-book-with-a-long-name.dm");
    writeFile("a-book-with-a-long-name.dm", "");
    const std::string cut = full.substr(0, full.size() - 5);
    for (const std::string &path : {at("none.dm"), cut, std::string()}) {
        const auto appended = storage().AppendBookRecord(path, sampleRecords()[0]);
        ASSERT_FALSE(appended) << path;
        EXPECT_EQ(appended.error().failure, StorageFailure::Missing);
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(StorageTest, TextOutsideTheCodePageIsRefusedAndTheBookLeftAlone)
{
    const std::string bytes = bookBytes(sampleRecords());
    writeFile("b.dm", bytes);
    TBookRecord record = sampleRecords()[0];
    record.FirstName = "Jürgen";
    EXPECT_EQ(storage().AppendBookRecord(at("b.dm"), record).error().failure,
              StorageFailure::Unencodable);
    EXPECT_EQ(storage().WriteBookRecord(at("b.dm"), 1, record).error().failure,
              StorageFailure::Unencodable);
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bytes));
}

TEST_F(StorageTest, WritingARecordInPlaceTouchesThatRecordOnly)
{
    auto records = sampleRecords();
    writeFile("b.dm", bookBytes(records) + "tail");
    records[1].Phone = "8-800-555";
    ASSERT_TRUE(storage().WriteBookRecord(at("b.dm"), 1, records[1]));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes(records) + "tail"));

    // Saving six empty fields is how an entry is deleted: it stays, blank, in its place.
    records[0] = TBookRecord{};
    ASSERT_TRUE(storage().WriteBookRecord(at("b.dm"), 0, records[0]));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes(records) + "tail"));
    EXPECT_EQ(storage().RecordCount(at("b.dm")).value(), 3);
}

TEST_F(StorageTest, WritingAtTheRecordCountAppendsAndBeyondIsRefused)
{
    auto records = sampleRecords();
    writeFile("b.dm", bookBytes({records[0]}) + "xx");
    ASSERT_TRUE(storage().WriteBookRecord(at("b.dm"), 1, records[1]));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes({records[0], records[1]})));
    for (const std::int32_t index : {3, -1})
        EXPECT_EQ(storage().WriteBookRecord(at("b.dm"), index, records[2]).error().failure,
                  StorageFailure::NoSuchRecord);
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes({records[0], records[1]})));
}

// --- searching ---

class SearchTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        book = {
            {"Иванов", "Иван", "", "111", "", ""},
            {"иванов", "", "", "222", "", ""},
            {"Иванова", "Анна", "", "333", "", ""},
            {"Иван", "", "", "444", "", ""},
            {"Иванов ", "", "", "555", "", ""},
            {},
            {"", "Без", "Фамилии", "666", "", ""},
            {"Иванов", "Пётр", "Петрович", "777", "p@x.ru", "42"},
            {std::string(90, 'z'), "", "", "888", "", ""},
        };
        writeFile("b.dm", bookBytes(book) + "trailing part");
    }
    std::vector<std::string> search(SearchField field, const std::string &value)
    {
        const auto outcome = storage().SearchBook(at("b.dm"), field, value);
        EXPECT_TRUE(outcome.opened);
        EXPECT_FALSE(outcome.error);
        return testing::resultLines(outcome);
    }
    std::vector<std::string> linesOf(std::initializer_list<int> indexes)
    {
        std::vector<std::string> lines;
        for (const int i : indexes)
            lines.push_back(FormatResultLine(book[i]));
        return lines;
    }
    std::vector<TBookRecord> book;
};

TEST_F(SearchTest, OnlyTheExactTextMatchesInFileOrder)
{
    struct Case {
        SearchField field;
        std::string value;
        std::vector<int> found;
    } const cases[] = {
        {SearchField::Surname, "Иванов", {0, 7}},
        {SearchField::Surname, "иванов", {1}},  // letter case counts
        {SearchField::Surname, "Иван", {3}},    // no prefix match
        {SearchField::Surname, "Иванов ", {4}}, // blanks count
        {SearchField::Surname, "", {5, 6}},     // empty finds empty, blank records too
        {SearchField::Surname, std::string(90, 'z'), {8}},
        {SearchField::Surname, std::string(91, 'z'), {}},
        {SearchField::Surname, "Петров", {}},
        {SearchField::Surname, "Ivanov™", {}}, // no such byte sequence in the file
        {SearchField::Surname, "漢", {}},      // cannot be stored, so cannot be found
        {SearchField::FirstName, "Пётр", {7}},
        {SearchField::Patronymic, "Фамилии", {6}},
        {SearchField::Phone, "333", {2}},
        {SearchField::Email, "p@x.ru", {7}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> expected;
        for (const int i : c.found)
            expected.push_back(FormatResultLine(book[i]));
        EXPECT_EQ(search(c.field, c.value), expected) << c.value;
    }
    EXPECT_EQ(search(SearchField::Surname, "")[0], "     ");
}

TEST_F(SearchTest, ALineBreakInAFieldStaysInsideItsLine)
{
    // A foreign file may hold one; the lines are still counted by record.
    const std::vector<TBookRecord> broken = {{"a\nb", "", "", "1", "", ""},
                                             {"c", "", "", "1", "", "\n"}};
    writeFile("n.dm", bookBytes(broken));
    const auto outcome = storage().SearchBook(at("n.dm"), SearchField::Phone, "1");
    EXPECT_EQ(outcome.lineCount, 2u);
    EXPECT_EQ(outcome.text, FormatResultLine(broken[0]) + "\n" + FormatResultLine(broken[1]));
}

TEST_F(SearchTest, AnEmptyBookFindsNothingAndAMissingOneCannotBeOpened)
{
    writeFile("empty.dm", "");
    const auto empty = storage().SearchBook(at("empty.dm"), SearchField::Surname, "");
    EXPECT_TRUE(empty.opened);
    EXPECT_TRUE(empty.text.empty());
    EXPECT_EQ(empty.lineCount, 0u);
    EXPECT_FALSE(empty.error);

    const auto missing = storage().SearchBook(at("none.dm"), SearchField::Surname, "");
    EXPECT_FALSE(missing.opened);
    EXPECT_TRUE(missing.text.empty());
    EXPECT_EQ(missing.lineCount, 0u);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->failure, StorageFailure::Missing);
}

TEST_F(SearchTest, FindBySurnameGivesTheFirstMatchAtOrAfterTheStart)
{
    struct Case {
        std::string surname;
        std::int32_t start;
        std::optional<std::int32_t> found;
    } const cases[] = {
        {"Иванов", 0, 0},
        {"Иванов", 1, 7},
        {"Иванов", 7, 7},
        {"Иванов", 8, std::nullopt},
        {"Иванов", -5, 0},
        {"", 0, 5},
        {"", 6, 6},
        {"Иванов", 100, std::nullopt},
        {"Сидоров", 0, std::nullopt},
        {"иванов", 0, 1},
        {"Ив", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto found = storage().FindBySurname(at("b.dm"), c.surname, c.start);
        ASSERT_TRUE(found) << c.surname;
        ASSERT_EQ(found.value().has_value(), c.found.has_value()) << c.surname << " " << c.start;
        if (c.found) {
            EXPECT_EQ(found.value()->index, *c.found);
            EXPECT_EQ(found.value()->record, book[*c.found]);
        }
    }
    EXPECT_EQ(storage().FindBySurname(at("none.dm"), "", 0).error().failure,
              StorageFailure::Missing);
}

TEST_F(SearchTest, SearchesRunAcrossManyBufferFills)
{
    // Enough records that the reader refills its buffer many times, with matches at the seams.
    std::vector<TBookRecord> big;
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        const bool match = i % 127 == 0 || i % 128 == 127 || i == 999;
        big.push_back({match ? "Найти" : "Другой", std::to_string(i), "", "1", "", ""});
        if (match)
            expected.push_back(FormatResultLine(big.back()));
    }
    writeFile("big.dm", bookBytes(big) + "x");
    EXPECT_EQ(
        testing::resultLines(storage().SearchBook(at("big.dm"), SearchField::Surname, "Найти")),
        expected);
    const auto next = storage().FindBySurname(at("big.dm"), "Найти", 128);
    ASSERT_TRUE(next && next.value());
    EXPECT_EQ(next.value()->index, 254);
}

} // namespace
} // namespace phonebook
