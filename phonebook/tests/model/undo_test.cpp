// The undo file that a failed write leaves beside a book, and when the next opening applies it.

#include "bookfolder.h"

#include "tests/support/faultyfileapi.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <filesystem>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

using Write = std::function<Result<void>(const Storage &)>;

class UndoTest : public testing::BookFolder {
protected:
    // A write that wrote its record, after which every call failed (the undo file's deletion,
    // which confirms it, first): the record is in the book, unconfirmed, and the undo file
    // beside it.
    void leaveAFailed(const Write &write, const std::string &book,
                      const std::string &undo = "b.dm.undo")
    {
        writeFile("b.dm", book);
        FaultyFileApi files;
        const Storage storage(base(), files);
        ASSERT_TRUE(write(storage));
        const auto &log = files.log();
        const std::int64_t commit =
            std::find(log.rbegin(), log.rend(), "unlink").base() - log.begin();
        writeFile("b.dm", book);
        files.reset();
        files.failAt(commit, true);
        ASSERT_FALSE(write(storage));
        ASSERT_NE(readFile("b.dm"), book);
        ASSERT_TRUE(exists(undo));
    }
    void leaveAFailedAppend()
    {
        leaveAFailed([&](const Storage &s) { return s.AppendBookRecord(at("b.dm"), added); },
                     bookBytes(sampleRecords()));
        ASSERT_EQ(recordsOf("b.dm").size(), 4u);
    }
    // What the storage set aside since it was last asked, after those told before.
    static void take(const Storage &storage, std::vector<StaleUndo> &told)
    {
        const StorageNotices notices = storage.TakeNotices();
        told.insert(told.end(), notices.setAside.begin(), notices.setAside.end());
    }
    std::int32_t countNow() const { return Storage(base()).RecordCount(at("b.dm")).value(); }

    const TBookRecord added{"Кузнецов", "", "", "2", "", ""};
};

TEST_F(UndoTest, TheNextOpeningOfTheBookTakesBackTheUnconfirmedWrite)
{
    leaveAFailedAppend();
    // Any opening does it, also a search.
    const auto outcome = Storage(base()).SearchBook(at("b.dm"), SearchField::Surname, "Кузнецов");
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.lineCount, 0u);
    EXPECT_TRUE(outcome.text.empty());
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bookBytes(sampleRecords())));
    EXPECT_FALSE(exists("b.dm.undo"));
}

TEST_F(UndoTest, AnUndoFileHeldByAWriteInProgressIsLeftAlone)
{
    leaveAFailedAppend();
    const int held = open(at("b.dm.undo").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(countNow(), 4);
    EXPECT_TRUE(exists("b.dm.undo"));
    close(held);
    EXPECT_EQ(countNow(), 3);
    EXPECT_FALSE(exists("b.dm.undo"));
}

TEST_F(UndoTest, ATornUndoFileOrOneOfAnotherFileIsDroppedWithoutTouchingTheBook)
{
    leaveAFailedAppend();
    // Cut inside its one segment, as a crash while it was written would.
    fs::resize_file(at("b.dm.undo"), fs::file_size(at("b.dm.undo")) - 10);
    EXPECT_EQ(countNow(), 4);
    EXPECT_FALSE(exists("b.dm.undo"));

    leaveAFailedAppend();
    // The book replaced by a copy of itself made later: its bytes are the torn ones, but its
    // time is the copy's, so it is the user's file now and the undo file is set aside.
    fs::copy_file(at("b.dm"), at("copy"));
    fs::last_write_time(at("copy"), fs::file_time_type::clock::now() + std::chrono::minutes(1));
    fs::rename(at("copy"), at("b.dm"));
    EXPECT_EQ(countNow(), 4);
    EXPECT_FALSE(exists("b.dm.undo"));
    EXPECT_TRUE(exists("b.dm.undo.stale"));
}

TEST_F(UndoTest, ADamagedUndoFileOfOursIsDroppedAndNeverApplied)
{
    const std::string book = bookBytes(sampleRecords());
    std::string huge = std::string("DMUNDO4\n") + std::string(72, '\0');
    for (int i = 0; i < 8; ++i)
        huge[40 + i] = huge[48 + i] = i == 5 ? '\x01' : '\0'; // 2^40 bytes claimed, twice
    struct Case {
        const char *name;
        std::string undo;
    } const cases[] = {
        {"header only", std::string("DMUNDO4\n") + std::string(72, '\0')},
        {"random after the header", std::string("DMUNDO4\n") + std::string(300, '\x6b')},
        {"sizes far beyond the file", huge},
    };
    for (const Case &c : cases) {
        writeFile("b.dm", book);
        writeFile("b.dm.undo", c.undo);
        EXPECT_EQ(countNow(), 3) << c.name;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), book)) << c.name;
        EXPECT_FALSE(exists("b.dm.undo")) << c.name;
    }
}

TEST_F(UndoTest, AnUndoFileOfAnEarlierLayoutIsSetAsideNeverApplied)
{
    // What earlier builds left: a header, device and inode, offset, sizes, the old record.
    const std::string book = bookBytes(sampleRecords());
    for (const char *magic : {"DMUNDO1\n", "DMUNDO2\n", "DMUNDO3\n"}) {
        const std::string earlier = magic + std::string(64, '\0') + std::string(546 + 8, '\x11');
        writeFile("b.dm", book);
        writeFile("b.dm.undo", earlier);
        fs::remove(at("b.dm.undo.stale"));
        std::vector<StaleUndo> told;
        Storage storage(base());
        EXPECT_EQ(storage.RecordCount(at("b.dm")).value(), 3) << magic;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), book)) << magic;
        EXPECT_FALSE(exists("b.dm.undo")) << magic;
        EXPECT_EQ(readFile("b.dm.undo.stale"), earlier) << magic;
        take(storage, told);
        EXPECT_EQ(told.size(), 1u) << magic;
    }
}

TEST_F(UndoTest, DeletingABookDeletesItsUndoFile)
{
    leaveAFailedAppend();
    ASSERT_TRUE(Storage(base()).DeleteBook("b.dm"));
    EXPECT_FALSE(exists("b.dm"));
    EXPECT_FALSE(exists("b.dm.undo"));
}

TEST_F(UndoTest, AnUndoFileIsNeverListedAsABook)
{
    leaveAFailedAppend();
    const auto books = Storage(base()).ListBooks();
    ASSERT_TRUE(books);
    EXPECT_EQ(books.value(), std::vector<std::string>{"b.dm"});
}

TEST_F(UndoTest, AFailedAppendPutsBackTheTrailingBytesItWroteOver)
{
    // One record and 454 trailing bytes: 1,000 bytes, whatever fails.
    const std::string book = bookBytes({sampleRecords()[0]}) + std::string(454, '\x5a');
    leaveAFailed([&](const Storage &s) { return s.AppendBookRecord(at("b.dm"), added); }, book);
    EXPECT_EQ(countNow(), 1);
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), book));
    EXPECT_FALSE(exists("b.dm.undo"));
}

// A book changed by someone else after the crash that left the undo file: the undo file is
// set aside, named so, the book left as it is now, the user told once.
TEST_F(UndoTest, AnUndoFileIsAppliedOnlyToTheStateItsWriteCouldHaveLeft)
{
    std::vector<TBookRecord> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({"Фамилия" + std::to_string(i), "", "", std::to_string(i), "", ""});
    const std::string original = bookBytes(sampleRecords());
    const std::string other = bookBytes(ten);
    std::string oneChanged = original;
    oneChanged[5] ^= 1; // inside record 0, which neither write touches
    const auto rewrite = [&](const std::string &bytes) {
        std::ofstream(at("b.dm"), std::ios::binary | std::ios::trunc) << bytes; // same inode
    };
    const auto replace = [&](const std::string &bytes) {
        writeFile("b.dm.copy", bytes);
        fs::rename(at("b.dm.copy"), at("b.dm"));
    };
    const Write append = [&](const Storage &s) { return s.AppendBookRecord(at("b.dm"), added); };
    const Write inPlace = [&](const Storage &s) { return s.WriteBookRecord(at("b.dm"), 1, added); };
    struct Case {
        const char *name;
        std::function<void()> change; // after the crash; nothing: the book as the write left it
        std::string expected;         // the book once opened again
        bool applied;
    };
    std::string torn = bookBytes(sampleRecords());
    const std::string newRecord = bookBytes({added});
    const Case cases[] = {
        {"as the write left it", nullptr, original, true},
        {"a backup of ten records copied over it", [&] { rewrite(other); }, other, false},
        {"rewritten by another program", [&] { rewrite(oneChanged); }, oneChanged, false},
        {"replaced by a copy of the new file", [&] { replace(other); }, other, false},
        {"deleted and made again",
         [&] {
             fs::remove(at("b.dm"));
             writeFile("b.dm", oneChanged);
         },
         oneChanged, false},
        {"restored from an older backup", [&] { rewrite(original.substr(0, 546)); },
         original.substr(0, 546), false},
        {"restored from the backup taken just before", [&] { rewrite(original); }, original, true},
    };
    for (const auto &[kind, write] :
         {std::pair<const char *, Write>{"append", append}, {"in place", inPlace}}) {
        for (const Case &c : cases) {
            const std::string context = std::string(kind) + ", " + c.name;
            fs::remove_all(data());
            fs::create_directory(data());
            leaveAFailed(write, original);
            if (c.change)
                c.change();
            std::vector<StaleUndo> told;
            Storage storage(base());
            EXPECT_TRUE(storage.RecordCount(at("b.dm"))) << context;
            EXPECT_TRUE(storage.SearchBook(at("b.dm"), SearchField::Surname, "x").opened);
            EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), c.expected)) << context;
            EXPECT_FALSE(exists("b.dm.undo")) << context;
            EXPECT_EQ(exists("b.dm.undo.stale"), !c.applied) << context;
            const std::vector<StaleUndo> once{{at("b.dm"), at("b.dm.undo.stale")}};
            take(storage, told);
            EXPECT_EQ(told, c.applied ? std::vector<StaleUndo>{} : once) << context;
            // A write afterwards goes through and sets nothing more aside.
            EXPECT_TRUE(storage.AppendBookRecord(at("b.dm"), added)) << context;
            take(storage, told);
            EXPECT_EQ(told.size(), c.applied ? 0u : 1u) << context;
        }
    }
}

// A batch appended and torn after cut bytes, then nothing more written (so the putting back
// at once fails too): the book holds the torn write and the undo file is beside it. Whatever
// the book now holds past its old end is put back only when it is what that write could have
// left: its own records, the first part of its next one, or zeros a crash left unwritten.
TEST_F(UndoTest, ATornBatchIsPutBackOnlyWhenThePartPastTheOldEndIsItsOwn)
{
    std::vector<TBookRecord> batch;
    for (int i = 0; i < 4; ++i)
        batch.push_back({"Пакетов" + std::to_string(i), "Пётр", "", std::to_string(i), "", ""});
    const std::string records = bookBytes(sampleRecords());
    const std::string withTail = records + std::string(200, '\x5a');
    const std::int64_t end = 3 * 546; // where the batch starts
    const std::string foreign = bookBytes({{"Чужой", "", "", "77", "", ""}});
    const auto rewriteAt = [&](std::int64_t at, const std::string &bytes) {
        std::fstream f(this->at("b.dm"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        f << bytes;
    };
    struct Case {
        const char *name;
        const std::string *book;
        std::size_t cut;
        std::function<void()> change; // after the crash
        bool applied;
    } const cases[] = {
        {"one byte in", &records, 1, nullptr, true},
        {"inside the first record", &records, 100, nullptr, true},
        {"one whole record", &records, 546, nullptr, true},
        {"two records and part of the third", &records, 2 * 546 + 300, nullptr, true},
        {"all but the last byte", &records, 4 * 546 - 1, nullptr, true},
        {"over a trailing part, one byte past it", &withTail, 201, nullptr, true},
        {"over a trailing part, past it", &withTail, 546 + 250, nullptr, true},
        {"the rest of the batch's length zeros a crash left", &records, 546 + 100,
         [&] { fs::resize_file(at("b.dm"), end + 4 * 546); }, true},
        {"a record of it replaced by someone else", &records, 3 * 546,
         [&] { rewriteAt(end + 546, foreign); }, false},
        {"its whole records, then a part not of its next one", &records, 546 + 100,
         [&] { rewriteAt(end + 546 + 50, "x"); }, false},
        {"its first record, then someone else's part of a record", &records, 546,
         [&] { rewriteAt(end + 546, foreign.substr(0, 100)); }, false},
        {"someone else's part of a record only", &records, 0,
         [&] { rewriteAt(end, foreign.substr(0, 300)); }, false},
        {"longer than the batch", &records, 4 * 546,
         [&] { rewriteAt(end + 4 * 546, std::string(546, '\x01')); }, false},
    };
    for (const Case &c : cases) {
        fs::remove_all(data());
        fs::create_directory(data());
        writeFile("b.dm", *c.book);
        FaultyFileApi files;
        const Storage storage(base(), files);
        const Write append = [&](const Storage &s) {
            return s.AppendBookRecords(at("b.dm"), batch);
        };
        ASSERT_TRUE(append(storage)) << c.name;
        const auto &log = files.log();
        const std::int64_t bookWrite =
            std::find(log.rbegin(), log.rend(), "pwrite").base() - log.begin();
        writeFile("b.dm", *c.book);
        files.reset();
        files.setTornBytes(c.cut);
        files.failAt(bookWrite, true);
        ASSERT_FALSE(append(storage)) << c.name;
        ASSERT_TRUE(exists("b.dm.undo")) << c.name;
        // It knows every new byte, yet holds fewer than the records: their zeros left out.
        EXPECT_LT(fs::file_size(at("b.dm.undo")), 4u * 546) << c.name;
        if (c.change)
            c.change();
        const std::string now = readFile("b.dm");
        ASSERT_NE(now, *c.book) << c.name;

        std::vector<StaleUndo> told;
        Storage fresh(base());
        EXPECT_TRUE(fresh.RecordCount(at("b.dm"))) << c.name;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), c.applied ? *c.book : now)) << c.name;
        EXPECT_FALSE(exists("b.dm.undo")) << c.name;
        EXPECT_EQ(exists("b.dm.undo.stale"), !c.applied) << c.name;
        take(fresh, told);
        EXPECT_EQ(told.size(), c.applied ? 0u : 1u) << c.name;
    }
}

TEST_F(UndoTest, AStaleUndoFileNeverReplacesOneSetAsideBefore)
{
    leaveAFailedAppend();
    writeFile("b.dm.undo.stale", "set aside earlier");
    writeFile("b.dm", bookBytes({sampleRecords()[0]}));
    std::vector<StaleUndo> told;
    Storage storage(base());
    EXPECT_EQ(storage.RecordCount(at("b.dm")).value(), 1);
    EXPECT_EQ(readFile("b.dm.undo.stale"), "set aside earlier");
    EXPECT_TRUE(exists("b.dm.undo.stale-2"));
    take(storage, told);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].setAsidePath, at("b.dm.undo.stale-2"));
}

// Files that are not Dialmir's own, under the names it uses, are never written or deleted.
TEST_F(UndoTest, AFileOfTheUndoFilesNameThatIsNotOneIsNeverTouched)
{
    const std::string book = bookBytes(sampleRecords());
    const std::string mine = "my own notes, not an undo file\n";
    writeFile("b.dm", book);
    writeFile("b.dm.undo", mine);
    const Storage storage(base());
    EXPECT_TRUE(storage.SearchBook(at("b.dm"), SearchField::Surname, "Иванов").opened);
    EXPECT_EQ(readFile("b.dm.undo"), mine);
    // Writes still go through, put back at once should they fail.
    ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), added));
    ASSERT_TRUE(storage.WriteBookRecord(at("b.dm"), 0, added));
    EXPECT_EQ(recordsOf("b.dm").size(), 4u);
    EXPECT_EQ(readFile("b.dm.undo"), mine);
    ASSERT_TRUE(storage.DeleteBook("b.dm"));
    EXPECT_EQ(readFile("b.dm.undo"), mine);
}

TEST_F(UndoTest, TheUndoFileIsMadeUnderAFreshNameAndTheFolderSyncedAroundTheWrite)
{
    // A file of the temporary names of old, linked to a file outside: never written through.
    writeFile("b.dm", bookBytes(sampleRecords()));
    writeFile("outside", "keep");
    fs::create_hard_link(at("outside"), at("b.dm.undo.new"));
    fs::create_hard_link(at("outside"), at("Config.cfg.new"));
    FaultyFileApi files;
    const Storage storage(base(), files);
    ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), added));
    ASSERT_TRUE(storage.WriteConfig({at("b.dm"), "b.dm"}));
    EXPECT_EQ(readFile("outside"), "keep");
    EXPECT_EQ(readFile("Config.cfg"), configBytes({at("b.dm"), "b.dm"}));
    // The book is written only after the undo file is linked in and the folder synced, and
    // the write is confirmed by the undo file's deletion and the folder's sync after it.
    files.reset();
    ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), added));
    std::string calls;
    for (const auto &call : files.log())
        calls += call + " ";
    EXPECT_NE(calls.find("link unlink open fsync close pwrite fsync unlink open fsync close"),
              std::string::npos)
        << calls;
}

// What a torn write left, then copied or restored: put back only when the bytes and their
// time are the ones the write left, whatever the inode; a restore equal to the torn bytes,
// made later or carrying an older time, is the user's and stays.
TEST_F(UndoTest, ATornStateIsPutBackByItsBytesAndTimeNotByItsInode)
{
    const std::string original = bookBytes(sampleRecords());
    const auto withTime = [&](const std::string &path, auto shift) {
        fs::last_write_time(path, fs::last_write_time(path) + shift);
    };
    struct Case {
        const char *name;
        // After the crash: gives the book to open, in the folder or a copy of it.
        std::function<std::string(const std::string &torn)> change;
        bool applied;
    } const cases[] = {
        {"the folder copied with cp -a",
         [&](const std::string &) {
             EXPECT_EQ(std::system(("cp -a '" + data() + "' '" + data() + "2'").c_str()), 0);
             return data() + "2/b.dm";
         },
         true},
        {"a backup equal to the torn state copied over it later",
         [&](const std::string &torn) {
             writeFile("b.dm", torn); // same inode, same size, same bytes
             withTime(at("b.dm"), std::chrono::minutes(1));
             return at("b.dm");
         },
         false},
        {"the same backup restored with its earlier time (cp -p)",
         [&](const std::string &torn) {
             writeFile("b.dm", torn);
             withTime(at("b.dm"), -std::chrono::hours(1));
             return at("b.dm");
         },
         false},
    };
    const Write append = [&](const Storage &s) { return s.AppendBookRecord(at("b.dm"), added); };
    const Write inPlace = [&](const Storage &s) { return s.WriteBookRecord(at("b.dm"), 1, added); };
    for (const auto &[kind, write] :
         {std::pair<const char *, Write>{"append", append}, {"in place", inPlace}}) {
        for (const Case &c : cases) {
            const std::string context = std::string(kind) + ", " + c.name;
            fs::remove_all(data() + "2");
            fs::remove_all(data());
            fs::create_directory(data());
            leaveAFailed(write, original);
            const std::string torn = readFile("b.dm");
            const std::string book = c.change(torn);
            std::vector<StaleUndo> told;
            Storage storage(base());
            EXPECT_TRUE(storage.RecordCount(book)) << context;
            std::ifstream in(book, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(testing::sameBytes(now, c.applied ? original : torn)) << context;
            EXPECT_FALSE(fs::exists(book + ".undo")) << context;
            EXPECT_EQ(fs::exists(book + ".undo.stale"), !c.applied) << context;
            take(storage, told);
            EXPECT_EQ(told.size(), c.applied ? 0u : 1u) << context;
        }
    }
    fs::remove_all(data() + "2");
}

// Whatever name a torn write went through and whatever name the book is opened by next, its
// undo file is found and applied; where it could not be (a name in another folder), the book
// is not written.
TEST_F(UndoTest, TheUndoFileIsFoundWhateverNameTheBookIsOpenedBy)
{
    const std::string original = bookBytes(sampleRecords());
    struct Case {
        const char *name;
        const char *writtenAs;
        const char *openedAs;
        const char *undoName; // where the torn write left its undo file
        std::function<void()> link;
    } const cases[] = {
        {"written through a symbolic link, opened by its name", "l.dm", "b.dm", "b.dm.undo",
         [&] { fs::create_symlink("b.dm", at("l.dm")); }},
        {"written by its name, opened through a symbolic link", "b.dm", "l.dm", "b.dm.undo",
         [&] { fs::create_symlink("b.dm", at("l.dm")); }},
        {"through a chain of links", "m.dm", "b.dm", "b.dm.undo",
         [&] {
             fs::create_symlink("b.dm", at("l.dm"));
             fs::create_symlink("l.dm", at("m.dm"));
         }},
        {"written by a second hard link, opened by the first", "h.dm", "b.dm", "h.dm.undo",
         [&] { fs::create_hard_link(at("b.dm"), at("h.dm")); }},
        {"written by the first hard link, opened by the second", "b.dm", "h.dm", "b.dm.undo",
         [&] { fs::create_hard_link(at("b.dm"), at("h.dm")); }},
    };
    for (const Case &c : cases) {
        fs::remove_all(data());
        fs::create_directory(data());
        writeFile("b.dm", original);
        c.link();
        const std::string writtenAs = at(c.writtenAs);
        leaveAFailed([&](const Storage &s) { return s.AppendBookRecord(writtenAs, added); },
                     original, c.undoName);
        ASSERT_TRUE(exists(c.undoName)) << c.name;
        EXPECT_TRUE(Storage(base()).RecordCount(at(c.openedAs))) << c.name;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), original)) << c.name;
        EXPECT_FALSE(exists(c.undoName)) << c.name;
        EXPECT_FALSE(exists(std::string(c.undoName) + ".stale")) << c.name;
    }

    // A second name in another folder: its undo files would never be looked for there.
    fs::remove_all(data());
    fs::create_directory(data());
    writeFile("b.dm", original);
    fs::create_directory(base() + "/other");
    fs::create_hard_link(at("b.dm"), base() + "/other/b.dm");
    const Storage storage(base());
    for (const std::string &name : {at("b.dm"), base() + "/other/b.dm"}) {
        const auto written = storage.AppendBookRecord(name, added);
        ASSERT_FALSE(written) << name;
        EXPECT_EQ(written.error().system, std::errc::too_many_links) << name;
    }
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), original));
    fs::remove_all(base() + "/other");
}

// Temporaries a killed write or save left under fresh names are deleted by the next one;
// files of other kinds under such names, and names of another pattern, stay.
TEST_F(UndoTest, TheNextWriteDeletesWhatKilledWritesLeftUnderFreshNames)
{
    const std::string original = bookBytes(sampleRecords());
    leaveAFailedAppend();
    const std::string undo = readFile("b.dm.undo");
    fs::remove(at("b.dm.undo"));
    writeFile("b.dm", original);
    const std::string config = configBytes({at("b.dm"), "b.dm"});
    struct Left {
        const char *name;
        std::string bytes;
        bool deleted;
    } const left[] = {
        {"b.dm.undo.new-abcd1234", undo, true},
        {"b.dm.undo.new-00000000", "", true},
        {"b.dm.undo.new-zzzzzzzz", "someone else's", false},
        {"b.dm.undo.new-short", undo, false},
        {"c.dm.undo.new-abcd1234", undo, false}, // another book's: not under this lock
        {"Config.cfg.new-abcd1234", config, true},
        {"Config.cfg.new-00000000", "", true},
        {"Config.cfg.new-zzzzzzzz", "my notes", false},
    };
    for (const Left &l : left)
        writeFile(l.name, l.bytes);
    const Storage storage(base());
    ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), added));
    ASSERT_TRUE(storage.WriteConfig({at("b.dm"), "b.dm"}));
    for (const Left &l : left)
        EXPECT_EQ(exists(l.name), !l.deleted) << l.name;
    EXPECT_EQ(recordsOf("b.dm").size(), 4u);
}

// A write that cannot have an undo file goes ahead, and says so once for the book.
TEST_F(UndoTest, AWriteWithoutAnUndoFileIsToldOncePerBook)
{
    struct Case {
        const char *name;
        bool refuseCreation;
        const char *foreign; // a file of someone else's under the undo file's name
    } const cases[] = {
        {"no file can be made in the folder", true, nullptr},
        {"a file of someone else's has the name", false, "my own notes"},
    };
    for (const Case &c : cases) {
        fs::remove_all(data());
        fs::create_directory(data());
        writeFile("b.dm", bookBytes(sampleRecords()));
        writeFile("c.dm", bookBytes(sampleRecords()));
        if (c.foreign) {
            writeFile("b.dm.undo", c.foreign);
            writeFile("c.dm.undo", c.foreign);
        }
        FaultyFileApi files;
        files.refuseCreation(c.refuseCreation ? EACCES : 0);
        const Storage storage(base(), files);
        std::vector<std::string> told;
        for (const char *book : {"b.dm", "b.dm", "c.dm", "b.dm"}) {
            ASSERT_TRUE(storage.AppendBookRecord(at(book), added)) << c.name;
            const StorageNotices notices = storage.TakeNotices();
            told.insert(told.end(), notices.unprotected.begin(), notices.unprotected.end());
        }
        EXPECT_EQ(told, (std::vector<std::string>{at("b.dm"), at("c.dm")})) << c.name;
        EXPECT_EQ(recordsOf("b.dm").size(), 6u) << c.name;
        if (c.foreign) {
            EXPECT_EQ(readFile("b.dm.undo"), c.foreign) << c.name;
        }
    }
    // With an undo file of its own, nothing to tell.
    writeFile("d.dm", "");
    const Storage storage(base());
    ASSERT_TRUE(storage.AppendBookRecord(at("d.dm"), added));
    EXPECT_TRUE(storage.TakeNotices().empty());
}

} // namespace
} // namespace phonebook
