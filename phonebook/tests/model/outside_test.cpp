// The data folder as others leave it: a book changed or locked by another program, special
// files under the names the program reads, names that are not UTF-8, a folder where no file
// can be made, a check of the configuration that fails.

#include "bookfolder.h"

#include "tests/support/faultyfileapi.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

class OutsideTest : public testing::BookFolder {
protected:
    Storage storage() const { return Storage(base()); }
    const TBookRecord edited{"Сидоров", "Семён", "", "8-495", "", ""};
};

TEST_F(OutsideTest, AWriteInPlaceGoesOnlyOverTheRecordReadBefore)
{
    const auto records = sampleRecords();
    const std::string book = bookBytes(records);
    struct Case {
        const char *name;
        std::string changed; // the book as another program left it after the record was read
        bool written;
    };
    TBookRecord other = records[1];
    other.Phone = "000";
    const Case cases[] = {
        {"unchanged", book, true},
        {"only the filler bytes differ",
         [&] {
             std::string b = book;
             b[546 + 80] = 'x'; // behind the surname's text
             return b;
         }(),
         true},
        {"the record changed", bookBytes({records[0], other, records[2]}), false},
        {"cut before the record", bookBytes({records[0]}), false},
        {"rewritten with other records", bookBytes({records[2], records[0]}), false},
        {"emptied", "", false},
    };
    for (const Case &c : cases) {
        writeFile("b.dm", c.changed);
        const auto replaced = storage().ReplaceBookRecord(at("b.dm"), 1, records[1], edited);
        ASSERT_EQ(replaced.ok(), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(recordsOf("b.dm").at(1), edited) << c.name;
            EXPECT_EQ(readFile("b.dm").size(), c.changed.size()) << c.name;
        } else {
            EXPECT_EQ(replaced.error().failure, StorageFailure::RecordChanged) << c.name;
            EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), c.changed)) << c.name;
        }
    }
}

TEST_F(OutsideTest, AWriteWaitsAboutTwoSecondsForAnotherCopysWriteAndReadsDoNotWait)
{
    writeFile("b.dm", bookBytes(sampleRecords()));
    const int other = ::open(at("b.dm").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_EQ(storage().RecordCount(at("b.dm")).value(), 3);
    EXPECT_FALSE(storage().SearchBook(at("b.dm"), SearchField::Surname, "Иванов").text.empty());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "a read waited";

    start = Clock::now();
    const auto refused = storage().AppendBookRecord(at("b.dm"), edited);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().failure, StorageFailure::WriteFailed);
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the wait is not bounded";
    EXPECT_EQ(recordsOf("b.dm").size(), 3u);

    // Released while the write waits: it goes through.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(other);
    });
    EXPECT_TRUE(storage().AppendBookRecord(at("b.dm"), edited));
    release.join();
    EXPECT_EQ(recordsOf("b.dm").size(), 4u);
}

TEST_F(OutsideTest, DataFilesAreReadOnlyWhenPlainAndOfASaneSizeAndNeverBlock)
{
    constexpr std::int64_t kMax = 4096;
    writeFile("plain.ico", "icon bytes");
    writeFile("big.wav", std::string(kMax + 1, 'x'));
    ASSERT_EQ(::mkfifo(at("fifo.ico").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", at("zero.wav"));
    fs::create_directory(at("folder.ico"));
    struct Case {
        const char *name;
        std::optional<StorageFailure> failure;
    } const cases[] = {
        {"plain.ico", std::nullopt},
        {"big.wav", StorageFailure::TooLarge},
        {"fifo.ico", StorageFailure::CannotOpen},
        {"zero.wav", StorageFailure::CannotOpen},
        {"folder.ico", StorageFailure::CannotOpen},
        {"none.ico", StorageFailure::Missing},
    };
    for (const Case &c : cases) {
        const auto read = storage().ReadDataFile(c.name, kMax);
        ASSERT_EQ(read.ok(), !c.failure) << c.name;
        if (c.failure)
            EXPECT_EQ(read.error().failure, *c.failure) << c.name;
        else
            EXPECT_EQ(std::string(read.value().begin(), read.value().end()), "icon bytes");
    }
}

TEST_F(OutsideTest, OnlyAMissingConfigurationCountsAsMissing)
{
    writeFile("Config.cfg", configBytes({at("b.dm"), "b.dm"}));
    FaultyFileApi files;
    const Storage s(base(), files);
    for (const int error : {EIO, EACCES, ENOMEM}) {
        files.reset();
        files.failAt(1, false, error);
        EXPECT_TRUE(s.ConfigExists()) << error;
    }
    fs::remove(at("Config.cfg"));
    files.reset();
    EXPECT_FALSE(s.ConfigExists());
    fs::remove_all(data());
    EXPECT_FALSE(s.ConfigExists());
}

TEST_F(OutsideTest, WhereNoNewFileCanBeMadeTheConfigurationIsRewrittenInPlace)
{
    const TConfigRecord chosen{at("c.dm"), "c.dm"};
    FaultyFileApi files;
    files.refuseCreation(EACCES);
    const Storage s(base(), files);
    // Longer than a record: the rest goes, as when the file is emptied and written.
    writeFile("Config.cfg", configBytes({at("b.dm"), "b.dm"}) + std::string(300, 'z'));
    ASSERT_TRUE(s.WriteConfig(chosen));
    EXPECT_TRUE(testing::sameBytes(readFile("Config.cfg"), configBytes(chosen)));
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator{}), 1);

    // Every step is checked: a failing write, cut or sync is reported, never shown as saved.
    for (const char *call : {"pwrite", "ftruncate", "fsync"}) {
        writeFile("Config.cfg", configBytes({at("b.dm"), "b.dm"}) + "tail");
        files.reset();
        ASSERT_TRUE(s.WriteConfig(chosen));
        const auto &log = files.log();
        const auto n = std::find(log.begin(), log.end(), call) - log.begin() + 1;
        writeFile("Config.cfg", configBytes({at("b.dm"), "b.dm"}) + "tail");
        files.reset();
        files.failAt(n, false);
        EXPECT_FALSE(s.WriteConfig(chosen)) << call;
    }
    // Without a file to rewrite there is nothing to save into.
    fs::remove(at("Config.cfg"));
    files.reset();
    EXPECT_FALSE(s.WriteConfig(chosen));
    EXPECT_FALSE(exists("Config.cfg"));
}

TEST_F(OutsideTest, NamesNotInUtf8AreKeptAsTheirBytesAndReadAsWindows1251)
{
    const std::string raw = "\xCA\xED\xE8\xE3\xE0.dm"; // "Книга.dm" from an older Windows
    writeFile(raw, bookBytes(sampleRecords()));
    writeFile("\xFF.dm", bookBytes({sampleRecords()[0]}));
    writeFile("\xEF\xBF\xBD.dm", ""); // U+FFFD, which a lossy reading of 0xFF gives too

    const auto listed = storage().ListBooks().value();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{raw, "\xFF.dm", "\xEF\xBF\xBD.dm"}));

    const auto config = storage().MakeConfig(raw);
    ASSERT_TRUE(config);
    EXPECT_EQ(config.value().BookName, "Книга.dm");
    ASSERT_TRUE(storage().WriteConfig(config.value()));
    // Stored as the Windows-1251 bytes, which are the file's own name.
    EXPECT_NE(readFile("Config.cfg").find(raw), std::string::npos);
    const auto read = storage().ReadConfig().value();
    EXPECT_EQ(storage().RecordCount(read.BookPath).value(), 3);
    ASSERT_TRUE(storage().AppendBookRecord(read.BookPath, sampleRecords()[0]));
    EXPECT_EQ(recordsOf(raw).size(), 4u);

    // A book of that name in UTF-8 comes first, so choosing the other one would reach it.
    writeFile("Книга.dm", "");
    EXPECT_EQ(storage().MakeConfig(raw).error().failure, StorageFailure::AmbiguousName);
    EXPECT_EQ(storage().RecordCount(read.BookPath).value(), 0);
    EXPECT_TRUE(storage().MakeConfig("Книга.dm"));

    // Each entry is deleted by its own bytes, never another that reads alike.
    ASSERT_TRUE(storage().DeleteBook("\xFF.dm"));
    EXPECT_FALSE(exists("\xFF.dm"));
    EXPECT_TRUE(exists("\xEF\xBF\xBD.dm"));
    ASSERT_TRUE(storage().DeleteBook(raw));
    EXPECT_FALSE(exists(raw));
    EXPECT_TRUE(exists("Книга.dm"));
}

} // namespace
} // namespace phonebook
