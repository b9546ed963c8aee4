#include "bookfolder.h"

#include "tests/support/faultyfileapi.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

// The index (from 1) of the first call of that name in a log of calls.
std::int64_t firstCall(const std::vector<std::string> &log, const std::string &name)
{
    const auto it = std::find(log.begin(), log.end(), name);
    EXPECT_NE(it, log.end()) << "no " << name << " call";
    return it - log.begin() + 1;
}

class FullDiskTest : public testing::BookFolder {
protected:
    FaultyFileApi files;
    Storage storage() { return Storage(base(), files); }
};

TEST_F(FullDiskTest, AnAppendThatRunsOutOfSpaceLeavesTheBookItsWholeRecords)
{
    const auto records = sampleRecords();
    const std::string whole = bookBytes({records[0], records[1]});
    // A whole book, and one with a trailing part that the append would have written over.
    for (const std::string &tail : {std::string(), std::string(454, 'q')}) {
        // Room for nothing, for part of the undo file, for it and part of the record.
        for (const std::int64_t space : {0, 1, 100, 600, 620}) {
            writeFile("b.dm", whole + tail);
            files.reset();
            files.setFreeSpace(space);
            const auto appended = storage().AppendBookRecord(at("b.dm"), records[2]);
            ASSERT_FALSE(appended) << space;
            EXPECT_EQ(appended.error().failure, StorageFailure::WriteFailed);
            EXPECT_EQ(appended.error().system, std::errc::no_space_on_device);
            // Untouched, or cut back to its whole records when the record was begun.
            const std::string left = readFile("b.dm");
            EXPECT_TRUE(left == whole + tail || left == whole) << space;
            EXPECT_FALSE(exists("b.dm.undo"));
            files.reset();
            ASSERT_TRUE(storage().AppendBookRecord(at("b.dm"), records[2]));
            EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes(records)));
        }
    }
}

TEST_F(FullDiskTest, ASettingsSaveThatRunsOutOfSpaceKeepsTheOldConfiguration)
{
    const std::string old = configBytes({at("old.dm"), "old.dm"});
    writeFile("Config.cfg", old);
    for (const std::int64_t space : {0, 1, 201}) {
        files.reset();
        files.setFreeSpace(space);
        const auto written = storage().WriteConfig({at("new.dm"), "new.dm"});
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().system, std::errc::no_space_on_device);
        EXPECT_TRUE(testing::sameBytes(readFile("Config.cfg"), old));
        EXPECT_FALSE(exists("Config.cfg.new"));
    }
}

// A real full disk: a tmpfs of 16 pages in a mount namespace of a child process, so that
// nothing stays mounted whatever happens. Gives "" when all held, else what went wrong;
// nothing at all when the machine allows no such mount.
std::optional<std::string> onAFullTmpfs()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::string("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        return std::string("fork failed");
    if (child == 0) {
        close(pipeFds[0]);
        const auto report = [&](const std::string &text, int code) {
            [[maybe_unused]] auto n = write(pipeFds[1], text.data(), text.size());
            _exit(code);
        };
        if (unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                report("", 77);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        char dir[] = "/tmp/dialmir-tmpfs-XXXXXX";
        if (!mkdtemp(dir))
            report("", 77);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir, "tmpfs", 0, "size=64k") != 0) {
            rmdir(dir);
            report("", 77);
        }
        std::ostringstream faults;
        const std::string base = dir;
        fs::create_directory(base + "/Data");
        const Storage storage(base);
        const auto records = sampleRecords();
        // Seven records end 274 bytes short of a page, so the eighth needs a new page.
        std::vector<TBookRecord> seven;
        for (int i = 0; i < 7; ++i)
            seven.push_back(records[i % 3]);
        const std::string book = testing::BookFolder::bookBytes(seven);
        const std::string config = testing::BookFolder::configBytes({base + "/Data/b.dm", "b.dm"});
        std::ofstream(base + "/Data/b.dm", std::ios::binary) << book;
        std::ofstream(base + "/Data/Config.cfg", std::ios::binary) << config;
        {
            std::ofstream filler(base + "/filler", std::ios::binary);
            const std::string page(4096, 'f');
            while (filler.write(page.data(), page.size()))
                filler.flush();
        }
        const auto appended = storage.AppendBookRecord(base + "/Data/b.dm", records[0]);
        if (appended || appended.error().system != std::errc::no_space_on_device)
            faults << "append on a full disk was not refused with ENOSPC; ";
        const auto written = storage.WriteConfig({base + "/Data/c.dm", "c.dm"});
        if (written || written.error().system != std::errc::no_space_on_device)
            faults << "settings save on a full disk was not refused with ENOSPC; ";
        const auto slurp = [](const std::string &path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        if (slurp(base + "/Data/b.dm") != book)
            faults << "the book changed; ";
        if (slurp(base + "/Data/Config.cfg") != config)
            faults << "Config.cfg changed; ";
        if (fs::exists(base + "/Data/Config.cfg.new"))
            faults << "a temporary file stayed behind; ";
        // Room again: the same append now goes through.
        fs::remove(base + "/filler");
        if (!storage.AppendBookRecord(base + "/Data/b.dm", records[0]) ||
            slurp(base + "/Data/b.dm") != book + testing::BookFolder::bookBytes({records[0]}))
            faults << "the append after freeing space failed; ";
        umount(dir);
        rmdir(dir);
        report(faults.str(), 0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally: " + text;
    return text;
}

TEST(RealFullDisk, AppendAndSettingsSaveAreRefusedAndChangeNothing)
{
    const auto faults = onAFullTmpfs();
    if (!faults)
        GTEST_SKIP() << "this machine allows no tmpfs mount; the injected full-disk tests cover it";
    EXPECT_EQ(*faults, "");
}

class TornAppendTest : public testing::BookFolder {};

TEST_F(TornAppendTest, ACutAtAnyByteLosesNoEarlierRecordAndTheNextAppendRepairs)
{
    const auto records = sampleRecords();
    const std::string earlier = bookBytes(records);
    const std::string torn = bookBytes({{"Сидоров", "Сидор", "", "1", "", ""}});
    const TBookRecord next{"Кузнецов", "", "", "2", "", ""};
    const Storage storage(base());
    for (std::size_t cut = 0; cut <= kBookRecordSize; ++cut) {
        writeFile("b.dm", earlier + torn.substr(0, cut));
        const bool whole = cut == kBookRecordSize;
        ASSERT_EQ(storage.RecordCount(at("b.dm")).value(), 3 + whole) << cut;
        for (std::int32_t i = 0; i < 3; ++i)
            ASSERT_EQ(storage.ReadBookRecord(at("b.dm"), i).value(), records[i]) << cut;
        ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), next)) << cut;
        ASSERT_TRUE(
            testing::sameBytes(readFile("b.dm"), earlier + (whole ? torn : "") + bookBytes({next})))
            << cut;
    }
}

TEST_F(TornAppendTest, AWriteThatFailsPartWayIsCutBackToTheWholeRecords)
{
    const auto records = sampleRecords();
    const std::string earlier = bookBytes(records);
    const TBookRecord next{"Кузнецов", "", "", "2", "", ""};
    FaultyFileApi files;
    const Storage storage(base(), files);
    // Where the append writes, found by a run without faults.
    writeFile("b.dm", earlier);
    ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), next));
    // The first write is of the undo file, the second the record.
    const auto &log = files.log();
    const auto first = std::find(log.begin(), log.end(), "pwrite");
    ASSERT_NE(first, log.end());
    const std::int64_t write = std::find(first + 1, log.end(), "pwrite") - log.begin() + 1;
    ASSERT_LE(write, files.calls());
    for (const bool persistent : {false, true}) {
        for (std::size_t cut = 0; cut < kBookRecordSize; ++cut) {
            writeFile("b.dm", earlier);
            files.reset();
            files.failAt(write, persistent, EIO);
            files.setTornBytes(cut);
            const auto appended = storage.AppendBookRecord(at("b.dm"), next);
            ASSERT_FALSE(appended) << cut;
            ASSERT_EQ(appended.error().failure, StorageFailure::WriteFailed);
            ASSERT_EQ(appended.error().system, std::errc::io_error);
            // Cut back at once when it can; with every later call failing too, the torn part
            // stays, no record, until the next opening of the book cuts it off.
            ASSERT_TRUE(testing::sameBytes(readFile("b.dm"),
                                           persistent ? earlier + bookBytes({next}).substr(0, cut)
                                                      : earlier))
                << cut;
            ASSERT_EQ(exists("b.dm.undo"), persistent);
            files.reset();
            ASSERT_EQ(storage.RecordCount(at("b.dm")).value(), 3);
            ASSERT_TRUE(testing::sameBytes(readFile("b.dm"), earlier)) << cut;
            ASSERT_FALSE(exists("b.dm.undo"));
            ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), next));
            ASSERT_TRUE(testing::sameBytes(readFile("b.dm"), earlier + bookBytes({next})));
        }
    }
}

TEST_F(TornAppendTest, AReadFailurePartWayThroughASearchKeepsTheLinesFoundSoFar)
{
    std::vector<TBookRecord> big(300, TBookRecord{"Иванов", "", "", "1", "", ""});
    writeFile("b.dm", bookBytes(big));
    FaultyFileApi files;
    const Storage storage(base(), files);
    ASSERT_EQ(storage.SearchBook(at("b.dm"), SearchField::Surname, "Иванов").lineCount, 300u);
    const std::int64_t firstRead = firstCall(files.log(), "pread");
    files.reset();
    files.failAt(firstRead + 1, false, EIO);
    const auto outcome = storage.SearchBook(at("b.dm"), SearchField::Surname, "Иванов");
    EXPECT_TRUE(outcome.opened);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->failure, StorageFailure::ReadFailed);
    const auto lines = testing::resultLines(outcome);
    EXPECT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 300u);
    for (const auto &line : lines)
        EXPECT_EQ(line, FormatResultLine(big[0]));

    files.reset();
    files.failAt(firstRead, false, EIO);
    EXPECT_EQ(storage.FindBySurname(at("b.dm"), "Петров", 0).error().failure,
              StorageFailure::ReadFailed);
}

} // namespace
} // namespace phonebook
