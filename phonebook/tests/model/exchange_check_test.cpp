// check on sound and damaged books: every fault found, nothing changed.

#include "bookfolder.h"

#include "exchange/bookfile.h"

#include <gtest/gtest.h>

#include <string>

namespace phonebook {
namespace {

using exchange::FieldProblem;
using Kind = FieldProblem::Kind;

class CheckTest : public testing::BookFolder {};

TEST_F(CheckTest, ASoundBookCountsItsRecordsAndBlankOnes)
{
    writeFile("b.dm", bookBytes({{"Иванов", "", "", "1", "", ""}, {}, {"", "", "", "", "", "9"}}));
    const auto check = exchange::CheckBook(at("b.dm"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check.value().sound());
    EXPECT_EQ(check.value().records, 3);
    EXPECT_EQ(check.value().blankRecords, 1);
    EXPECT_EQ(check.value().size, 3 * 546);
}

TEST_F(CheckTest, AnEmptyBookIsSound)
{
    writeFile("b.dm", "");
    const auto check = exchange::CheckBook(at("b.dm"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check.value().sound());
    EXPECT_EQ(check.value().records, 0);
}

TEST_F(CheckTest, FindsEveryDamagedFieldAndTheTrailingPart)
{
    std::string bytes =
        bookBytes({{"Иванов", "Иван", "", "1", "", ""}, {"Петров", "", "", "", "", ""}});
    bytes[0] = static_cast<char>(120);        // record 0, surname: length above 90
    bytes[91 + 1 + 4 + 10] = 'x';             // record 0, first name: bytes behind "Иван"
    bytes[91 + 90] = 'y';                     // ... and the last byte of that field
    bytes[546 + 455 + 90] = '\x01';           // record 1, ICQ, empty, with a byte behind
    bytes[546 + 273] = static_cast<char>(91); // record 1, phone: 91
    bytes += std::string(454, 'z');           // a part shorter than a record
    writeFile("b.dm", bytes);

    const auto check = exchange::CheckBook(at("b.dm"));
    ASSERT_TRUE(check);
    const std::vector<FieldProblem> expected = {
        {Kind::LengthAboveCapacity, 0, BookField::Surname, 120, 0},
        {Kind::BytesBehindText, 0, BookField::FirstName, 4, 2},
        {Kind::LengthAboveCapacity, 1, BookField::Phone, 91, 0},
        {Kind::BytesBehindText, 1, BookField::Icq, 0, 1},
    };
    EXPECT_EQ(check.value().problems, expected);
    EXPECT_EQ(check.value().records, 2);
    EXPECT_EQ(check.value().trailingBytes, 454);
    EXPECT_FALSE(check.value().sound());
    // It changes nothing.
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bytes));
}

TEST_F(CheckTest, AnUndoFileLeftByAFailedWriteIsAFaultAndIsLeftAlone)
{
    const std::string bytes = bookBytes({{"Иванов", "", "", "1", "", ""}});
    writeFile("b.dm", bytes);
    writeFile("b.dm.undo", "whatever a failed write left");
    const auto check = exchange::CheckBook(at("b.dm"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check.value().undoLeft);
    EXPECT_FALSE(check.value().sound());
    EXPECT_TRUE(exists("b.dm.undo"));
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), bytes));
}

TEST_F(CheckTest, AMissingBookOrAFolderFails)
{
    const auto missing = exchange::CheckBook(at("none.dm"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().failure, StorageFailure::Missing);
    const auto folder = exchange::CheckBook(data());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().failure, StorageFailure::CannotOpen);
}

} // namespace
} // namespace phonebook
