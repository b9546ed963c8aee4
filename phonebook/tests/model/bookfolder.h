#pragma once

#include "model/records.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ostream>

namespace phonebook {
// Readable names in the messages of failed checks.
void PrintTo(StorageFailure failure, std::ostream *out);
} // namespace phonebook

namespace phonebook::testing {

/// A fresh base folder with an empty "Data" in it, removed after the test.
class BookFolder : public ::testing::Test {
public:
    /// The file image of a book holding these records.
    static std::string bookBytes(const std::vector<TBookRecord> &records);
    static std::string configBytes(const TConfigRecord &config);

protected:
    void SetUp() override;
    void TearDown() override;

    const std::string &base() const { return m_base; }
    std::string data() const { return m_base + "/Data"; }
    /// A path inside "Data".
    std::string at(const std::string &name) const { return data() + "/" + name; }

    void writeFile(const std::string &name, const std::string &bytes) const;
    /// The bytes of a file of "Data"; fails the test when it cannot be read.
    std::string readFile(const std::string &name) const;
    bool exists(const std::string &name) const;

    /// Every whole record of a book file, read straight from its bytes.
    std::vector<TBookRecord> recordsOf(const std::string &name) const;

private:
    std::string m_base;
};

/// Equal byte strings; on a difference says the sizes and where the first differing byte is,
/// instead of printing kilobytes of record bytes.
::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected);

/// The lines of a search's text; fails the test when they are not as many as it says.
std::vector<std::string> resultLines(const SearchOutcome &outcome);

/// A few entries with Cyrillic text and an empty field or two.
std::vector<TBookRecord> sampleRecords();

} // namespace phonebook::testing
