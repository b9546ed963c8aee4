#include "bookfolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace phonebook {

void PrintTo(StorageFailure failure, std::ostream *out)
{
    static const char *const names[] = {
        "Missing",      "CannotOpen",    "ShortConfig", "ReadFailed",   "WriteFailed",
        "NoSuchRecord", "Unencodable",   "PathTooLong", "BadName",      "AlreadyExists",
        "DeleteFailed", "RecordChanged", "TooLarge",    "AmbiguousName"};
    *out << names[static_cast<int>(failure)];
}

} // namespace phonebook

namespace phonebook::testing {

namespace fs = std::filesystem;

void BookFolder::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "dialmir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_base = pattern;
    fs::create_directory(data());
}

void BookFolder::TearDown()
{
    std::error_code ignored;
    // Tests take rights away; give them back so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(m_base, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_base, ignored);
}

void BookFolder::writeFile(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
}

std::string BookFolder::readFile(const std::string &name) const
{
    std::ifstream in(at(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool BookFolder::exists(const std::string &name) const
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(at(name), ignored));
}

std::string BookFolder::bookBytes(const std::vector<TBookRecord> &records)
{
    std::string bytes;
    for (const auto &record : records) {
        const auto encoded = EncodeBookRecord(record);
        EXPECT_TRUE(encoded);
        if (encoded)
            bytes.append(encoded.value().begin(), encoded.value().end());
    }
    return bytes;
}

std::string BookFolder::configBytes(const TConfigRecord &config)
{
    const auto encoded = EncodeConfigRecord(config);
    EXPECT_TRUE(encoded);
    return encoded ? std::string(encoded.value().begin(), encoded.value().end()) : std::string();
}

std::vector<TBookRecord> BookFolder::recordsOf(const std::string &name) const
{
    const std::string bytes = readFile(name);
    std::vector<TBookRecord> records;
    for (std::size_t at = 0; at + kBookRecordSize <= bytes.size(); at += kBookRecordSize) {
        BookRecordBytes one;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kBookRecordSize, one.begin());
        records.push_back(DecodeBookRecord(one));
    }
    return records;
}

::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected; the first difference at byte " << (diff.first - actual.begin());
}

std::vector<std::string> resultLines(const SearchOutcome &outcome)
{
    std::vector<std::string> lines;
    // No line is empty (it has five blanks at least), so an empty text is no lines.
    for (std::size_t pos = 0; pos < outcome.text.size();) {
        const std::size_t end = std::min(outcome.text.find('\n', pos), outcome.text.size());
        lines.push_back(outcome.text.substr(pos, end - pos));
        pos = end + 1;
    }
    EXPECT_FALSE(outcome.text.ends_with('\n'));
    EXPECT_EQ(lines.size(), outcome.lineCount);
    return lines;
}

std::vector<TBookRecord> sampleRecords()
{
    return {
        {"Иванов", "Иван", "Иванович", "8-495-1234567", "ivanov@mail.ru", "123456"},
        {"Петров", "", "Петрович", "02", "", ""},
        {"Иванов", "Пётр", "", "", "petr@ya.ru", "-"},
    };
}

} // namespace phonebook::testing
