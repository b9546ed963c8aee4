// Damaged, random, oversized and odd entries in "Data": the storage answers with a failure
// or with what the bytes say, never crashes or hangs, and loses nothing it holds.

#include "bookfolder.h"

#include "model/cp1251.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

class BadFilesTest : public testing::BookFolder {
protected:
    Storage storage() const { return Storage(base()); }

    std::string randomBytes(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (auto &b : bytes)
            b = static_cast<char>(m_random() & 0xFF);
        return bytes;
    }
    std::size_t randomSize(std::size_t below) { return m_random() % below; }

    // Every text a reader gave can be stored again.
    static void expectStorable(const TBookRecord &record)
    {
        for (int f = 0; f < kBookFieldCount; ++f) {
            const auto bytes = Utf8ToCp1251(record.field(static_cast<BookField>(f)));
            ASSERT_TRUE(bytes);
            EXPECT_LE(bytes->size(), 90u);
        }
    }

    static void TearDownTestSuite() { std::cout << "bad files tried: " << s_filesTried << "\n"; }
    static inline int s_filesTried = 0;

private:
    std::mt19937 m_random{20240601};
};

TEST_F(BadFilesTest, ARandomOrCutConfigurationReadsAsItsFirst202BytesOrFails)
{
    const std::string valid = configBytes({at("b.dm"), "b.dm"});
    std::vector<std::string> files;
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        files.push_back(valid.substr(0, cut));
    for (int i = 0; i < 300; ++i)
        files.push_back(randomBytes(randomSize(700)));
    files.push_back(valid + randomBytes(10 << 20)); // oversized: 10 MB behind the record
    for (const auto &bytes : files) {
        writeFile("Config.cfg", bytes);
        ++s_filesTried;
        const auto read = storage().ReadConfig();
        ASSERT_EQ(read.ok(), bytes.size() >= 202u) << bytes.size();
        if (!read) {
            EXPECT_EQ(read.error().failure, StorageFailure::ShortConfig);
            continue;
        }
        // Whatever it names can be saved again, and the bytes of its texts come back.
        const auto again = EncodeConfigRecord(read.value());
        ASSERT_TRUE(again);
        for (const std::size_t at : {std::size_t{0}, std::size_t{101}}) {
            const std::size_t length = std::min<std::size_t>(std::uint8_t(bytes[at]), 100);
            EXPECT_EQ(again.value()[at], length);
            const std::string text = bytes.substr(at + 1, length);
            EXPECT_EQ(std::string(again.value().begin() + at + 1,
                                  again.value().begin() + at + 1 + length),
                      text);
        }
    }
}

TEST_F(BadFilesTest, ARandomBookReadsRecordByRecordAndStillTakesNewOnes)
{
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = randomBytes(randomSize(12 * kBookRecordSize));
        writeFile("r.dm", bytes);
        ++s_filesTried;
        const std::string path = at("r.dm");
        const auto count = storage().RecordCount(path);
        ASSERT_TRUE(count);
        ASSERT_EQ(count.value(), static_cast<std::int32_t>(bytes.size() / kBookRecordSize));
        std::vector<TBookRecord> records;
        for (std::int32_t r = 0; r < count.value(); ++r) {
            const auto record = storage().ReadBookRecord(path, r);
            ASSERT_TRUE(record);
            expectStorable(record.value());
            records.push_back(record.value());
        }
        if (!records.empty()) {
            const auto outcome =
                storage().SearchBook(path, SearchField::Phone, records.back().Phone);
            ASSERT_TRUE(outcome.opened && !outcome.error);
            EXPECT_NE(outcome.lineCount, 0u);
            const auto found = storage().FindBySurname(path, records.back().Surname, 0);
            ASSERT_TRUE(found && found.value());
            EXPECT_EQ(found.value()->record.Surname, records.back().Surname);
        }
        // Writing keeps every record it does not write.
        ASSERT_TRUE(storage().AppendBookRecord(path, sampleRecords()[0]));
        records.push_back(sampleRecords()[0]);
        ASSERT_TRUE(storage().WriteBookRecord(path, 0, sampleRecords()[1]));
        records[0] = sampleRecords()[1];
        EXPECT_EQ(recordsOf("r.dm"), records);
    }
}

TEST_F(BadFilesTest, AnEnormousSparseBookCountsTheRecordsItCanReachAndAppendsAtItsEnd)
{
    // Over 2^31 records: more than record positions can name.
    const std::int64_t size = std::int64_t{kBookRecordSize} * 2147483650LL + 100;
    {
        const int fd = ::open(at("huge.dm").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const int rc = ::ftruncate(fd, size);
        ::close(fd);
        if (rc != 0)
            GTEST_SKIP() << "the file system holds no sparse file of " << size << " bytes";
    }
    ++s_filesTried;
    EXPECT_EQ(storage().RecordCount(at("huge.dm")).value(), 2147483647);
    EXPECT_TRUE(storage().ReadBookRecord(at("huge.dm"), 2147483646));
    ASSERT_TRUE(storage().AppendBookRecord(at("huge.dm"), sampleRecords()[0]));
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(at("huge.dm"))),
              std::int64_t{kBookRecordSize} * 2147483651LL);
}

TEST_F(BadFilesTest, NamesWithBlanksQuotesDashesAndForeignCharactersAreBooksLikeAnyOther)
{
    struct Case {
        std::string name;
        bool storable; // whether the configuration can name it
    } const cases[] = {
        {"my book.dm", true},
        {"a\"quote\".dm", true},
        {"-rf.dm", true},
        {"--help.dm", true},
        {" .dm", true},
        {"tab\there.dm", true},
        {"Книга.DM", true},
        {"書.dm", false},
        {"\xFF\xFE.dm", true}, // not UTF-8: named as its Windows-1251 text, "яю.dm"
        {"smile\xF0\x9F\x98\x80.dm", false},
    };
    for (const auto &c : cases) {
        writeFile(c.name, bookBytes(sampleRecords()));
        ++s_filesTried;
    }
    const auto books = storage().ListBooks();
    ASSERT_TRUE(books);
    EXPECT_EQ(books.value().size(), std::size(cases));
    for (const auto &c : cases) {
        EXPECT_NE(std::find(books.value().begin(), books.value().end(), c.name),
                  books.value().end())
            << c.name;
        const std::string path = storage().BookPathFor(c.name);
        EXPECT_EQ(storage().RecordCount(path).value(), 3) << c.name;
        ASSERT_TRUE(storage().AppendBookRecord(path, sampleRecords()[0])) << c.name;
        const auto config = storage().MakeConfig(c.name);
        ASSERT_EQ(config.ok(), c.storable) << c.name;
        if (c.storable) {
            ASSERT_TRUE(storage().WriteConfig(config.value()));
            EXPECT_EQ(storage().ReadConfig().value(), config.value());
            // The path saved reaches the very file listed.
            EXPECT_EQ(storage().RecordCount(config.value().BookPath).value(), 4) << c.name;
        } else {
            EXPECT_EQ(config.error().failure, StorageFailure::Unencodable);
        }
        ASSERT_TRUE(storage().DeleteBook(c.name)) << c.name;
        EXPECT_FALSE(exists(c.name));
    }
}

TEST_F(BadFilesTest, ADataThatIsAFileMakesEveryOperationFailAndStaysAsItIs)
{
    fs::remove(data());
    std::ofstream(data(), std::ios::binary) << "not a folder";
    ++s_filesTried;
    const Storage s = storage();
    const std::string book = s.BookPathFor("b.dm");
    EXPECT_EQ(s.ReadConfig().error().failure, StorageFailure::Missing);
    EXPECT_FALSE(s.WriteConfig({book, "b.dm"}));
    EXPECT_FALSE(s.ConfigExists());
    EXPECT_FALSE(s.DeleteConfig());
    EXPECT_EQ(s.ListBooks().error().failure, StorageFailure::Missing);
    EXPECT_EQ(s.CreateBook("b").error().failure, StorageFailure::Missing);
    EXPECT_EQ(s.DeleteBook("b.dm").error().failure, StorageFailure::DeleteFailed);
    EXPECT_EQ(s.RecordCount(book).error().failure, StorageFailure::Missing);
    EXPECT_EQ(s.AppendBookRecord(book, sampleRecords()[0]).error().failure,
              StorageFailure::Missing);
    EXPECT_FALSE(s.SearchBook(book, SearchField::Surname, "").opened);
    std::ifstream in(data(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");
}

TEST_F(BadFilesTest, EntriesThatAreNoPlainFileAreRefusedWithoutWaiting)
{
    fs::create_directory(at("folder.dm"));
    ASSERT_EQ(mkfifo(at("fifo.dm").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", at("zero.dm"));
    fs::create_symlink(at("nowhere"), at("dangling.dm"));
    fs::create_symlink(at("loop.dm"), at("loop.dm"));
    struct Case {
        const char *name;
        StorageFailure failure;
    } const cases[] = {
        {"folder.dm", StorageFailure::CannotOpen}, {"fifo.dm", StorageFailure::CannotOpen},
        {"zero.dm", StorageFailure::CannotOpen},   {"dangling.dm", StorageFailure::Missing},
        {"loop.dm", StorageFailure::CannotOpen},
    };
    const Storage s = storage();
    for (const auto &c : cases) {
        ++s_filesTried;
        const std::string path = at(c.name);
        EXPECT_EQ(s.RecordCount(path).error().failure, c.failure) << c.name;
        EXPECT_EQ(s.ReadBookRecord(path, 0).error().failure, c.failure) << c.name;
        EXPECT_EQ(s.AppendBookRecord(path, sampleRecords()[0]).error().failure, c.failure);
        EXPECT_EQ(s.WriteBookRecord(path, 0, sampleRecords()[0]).error().failure, c.failure);
        const auto outcome = s.SearchBook(path, SearchField::Surname, "");
        EXPECT_FALSE(outcome.opened) << c.name;
        EXPECT_EQ(s.FindBySurname(path, "", 0).error().failure, c.failure) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(at("folder.dm")));
    EXPECT_TRUE(fs::is_fifo(at("fifo.dm")));

    // The configuration as a FIFO: it exists, cannot be read, and is not replaced.
    ASSERT_EQ(mkfifo(at("Config.cfg").c_str(), 0644), 0);
    ++s_filesTried;
    EXPECT_TRUE(s.ConfigExists());
    EXPECT_EQ(s.ReadConfig().error().failure, StorageFailure::CannotOpen);
    EXPECT_FALSE(s.WriteConfig({at("b.dm"), "b.dm"}));
    EXPECT_TRUE(fs::is_fifo(at("Config.cfg")));
}

// Runs checks as a user without the rights of root (root may write anything), in a child
// process; gives what failed, or nothing when all held.
std::string asAnOrdinaryUser(const std::string &base, std::string (*checks)(const std::string &))
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (chown(base.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 ||
                setuid(kNobody) != 0)
                _exit(3);
        }
        std::string faults;
        try {
            faults = checks(base);
        } catch (const std::exception &e) {
            faults = std::string("a check threw: ") + e.what();
        }
        [[maybe_unused]] auto n = write(pipeFds[1], faults.data(), faults.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process failed (" + std::to_string(status) + ") " + text;
    return text;
}

template <typename R> bool failedWith(const R &result, StorageFailure failure)
{
    return !result && result.error().failure == failure;
}

std::string readOnlyChecks(const std::string &base)
{
    std::ostringstream faults;
    const auto want = [&](bool ok, const char *what) {
        if (!ok)
            faults << what << "; ";
    };
    const std::string data = base + "/Data";
    fs::create_directory(data);
    const Storage s(base);
    const std::string book = data + "/b.dm";
    const std::string bytes = testing::BookFolder::bookBytes(sampleRecords());
    const std::string config = testing::BookFolder::configBytes({book, "b.dm"});
    std::ofstream(book, std::ios::binary) << bytes;
    std::ofstream(data + "/Config.cfg", std::ios::binary) << config;
    const auto slurp = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // Write-protected files: opened for writing as well, so they cannot be used at all.
    fs::permissions(book, fs::perms::owner_read);
    fs::permissions(data + "/Config.cfg", fs::perms::owner_read);
    const auto search = s.SearchBook(book, SearchField::Surname, "Иванов");
    want(!search.opened && search.error && search.error->system == std::errc::permission_denied,
         "a write-protected book was searched");
    want(failedWith(s.AppendBookRecord(book, sampleRecords()[0]), StorageFailure::CannotOpen),
         "a write-protected book was appended to");
    want(failedWith(s.ReadConfig(), StorageFailure::CannotOpen),
         "a write-protected configuration was read");
    want(!s.WriteConfig({data + "/c.dm", "c.dm"}), "a write-protected configuration was replaced");
    want(s.ConfigExists(), "a write-protected configuration was not seen");
    want(slurp(book) == bytes && slurp(data + "/Config.cfg") == config,
         "a write-protected file changed");
    fs::permissions(book, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(data + "/Config.cfg", fs::perms::owner_read | fs::perms::owner_write);

    // A write-protected folder: nothing created or deleted, its books still written.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    want(failedWith(s.CreateBook("new"), StorageFailure::CannotOpen),
         "a book was created in a write-protected folder");
    // Where no temporary file can be made, the configuration is rewritten in place.
    const TConfigRecord other{data + "/c.dm", "c.dm"};
    want(s.WriteConfig(other).ok(), "a configuration could not be saved in it");
    want(slurp(data + "/Config.cfg") == testing::BookFolder::configBytes(other),
         "the configuration was not rewritten in place");
    want(failedWith(s.DeleteBook("b.dm"), StorageFailure::DeleteFailed),
         "a book was deleted from it");
    want(!s.DeleteConfig(), "the configuration was deleted from it");
    want(s.AppendBookRecord(book, sampleRecords()[0]).ok(), "its book could not be appended to");
    const auto count = s.RecordCount(book);
    want(count && count.value() == 4, "the record was not appended");
    want(s.ListBooks().ok(), "it could not be listed");
    fs::permissions(data, fs::perms::owner_all);
    return faults.str();
}

TEST_F(BadFilesTest, WriteProtectedFilesAndFoldersAreReportedAndLeftAsTheyAre)
{
    fs::remove(data());
    s_filesTried += 3;
    EXPECT_EQ(asAnOrdinaryUser(base(), readOnlyChecks), "");
}

} // namespace
} // namespace phonebook
