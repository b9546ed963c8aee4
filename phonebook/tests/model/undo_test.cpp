// The undo file that a failed write leaves beside a book, and when the next opening applies it.

#include "bookfolder.h"

#include "tests/support/faultyfileapi.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

class UndoTest : public testing::BookFolder {
protected:
    // An append that wrote its record, after which every call failed: the record is in the
    // book, unconfirmed, and the undo file beside it.
    void leaveAFailedAppend()
    {
        writeFile("b.dm", bookBytes(sampleRecords()));
        FaultyFileApi files;
        const Storage storage(base(), files);
        ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), added));
        const auto &log = files.log();
        const std::int64_t commit =
            std::find(log.rbegin(), log.rend(), "unlink").base() - log.begin();
        writeFile("b.dm", bookBytes(sampleRecords()));
        files.reset();
        files.failAt(commit, true);
        ASSERT_FALSE(storage.AppendBookRecord(at("b.dm"), added));
        ASSERT_EQ(recordsOf("b.dm").size(), 4u);
        ASSERT_TRUE(exists("b.dm.undo"));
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
    EXPECT_TRUE(outcome.lines.empty());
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
    fs::resize_file(at("b.dm.undo"), 300);
    EXPECT_EQ(countNow(), 4);
    EXPECT_FALSE(exists("b.dm.undo"));

    leaveAFailedAppend();
    // The book replaced by a copy of itself: a new file the undo file does not describe.
    fs::copy_file(at("b.dm"), at("copy"));
    fs::rename(at("copy"), at("b.dm"));
    EXPECT_EQ(countNow(), 4);
    EXPECT_FALSE(exists("b.dm.undo"));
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

} // namespace
} // namespace phonebook
