// What an import plans for each contact against the limits of the book, and that its one
// write leaves the book as it was when it fails.

#include "bookfolder.h"

#include "exchange/exchange.h"
#include "tests/support/faultyfileapi.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace phonebook {
namespace {

using exchange::Contact;
using exchange::FieldIssue;
using exchange::PlanImport;

std::string times(std::string_view text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

Contact contact(TBookRecord values)
{
    return Contact{std::move(values), {}, 1, {}};
}

TEST(PlanImport, NinetyCharactersFitWhateverTheirUtf8Length)
{
    const auto plans = PlanImport(
        std::vector{contact({times("Ж", 90), times("€", 90), "", "", times("a", 90), ""})}, false);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_TRUE(plans[0].accepted);
    EXPECT_TRUE(plans[0].issues.empty());
}

struct IssueCase {
    const char *name;
    TBookRecord values;
    std::vector<FieldIssue> issues;
    TBookRecord shortened;
};

class PlanIssueTest : public ::testing::TestWithParam<IssueCase> {};

TEST_P(PlanIssueTest, RefusedWithoutShortenAndShortenedWithIt)
{
    const std::vector contacts{contact(GetParam().values)};
    const auto refused = PlanImport(contacts, false);
    EXPECT_FALSE(refused[0].accepted);
    EXPECT_EQ(refused[0].issues, GetParam().issues);
    EXPECT_FALSE(refused[0].shortened); // nothing changed behind the user's back

    const auto shortened = PlanImport(contacts, true);
    EXPECT_TRUE(shortened[0].accepted);
    EXPECT_EQ(shortened[0].issues, GetParam().issues);
    ASSERT_TRUE(shortened[0].shortened);
    EXPECT_EQ(*shortened[0].shortened, GetParam().shortened);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanIssueTest,
                         ::testing::Values(IssueCase{"NinetyOne",
                                                     {times("Я", 91), "", "", "1", "", ""},
                                                     {{BookField::Surname, {}, 91}},
                                                     {times("Я", 90), "", "", "1", "", ""}},
                                           IssueCase{"Unholdable",
                                                     {"Müller", "Zoë 😀😀", "", "", "", "ß"},
                                                     {{BookField::Surname, {U'ü'}, 0},
                                                      {BookField::FirstName, {U'ë', U'😀'}, 0},
                                                      {BookField::Icq, {U'ß'}, 0}},
                                                     {"Mller", "Zo ", "", "", "", ""}},
                                           // Dropped characters do not count towards the 90.
                                           IssueCase{
                                               "BothInOneField",
                                               {"", "", "", times("1", 89) + "☎☎" + "23", "", ""},
                                               {{BookField::Phone, {U'☎'}, 91}},
                                               {"", "", "", times("1", 89) + "2", "", ""}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlanImport, AContactWithNothingForTheBookIsNotImported)
{
    const auto plans =
        PlanImport(std::vector{contact({}), contact({"", "", "", "", "", "😀"})}, true);
    EXPECT_TRUE(plans[0].blank);
    EXPECT_FALSE(plans[0].accepted);
    EXPECT_TRUE(plans[1].blank); // all it had was dropped
    EXPECT_FALSE(plans[1].accepted);
}

std::vector<TBookRecord> recordsOf(const BookRecordBatch &batch)
{
    std::vector<TBookRecord> records;
    for (std::size_t i = 0; i < batch.Count(); ++i)
        records.push_back(DecodeBookRecord(batch.Record(i)));
    return records;
}

BookRecordBatch batchOf(const std::vector<TBookRecord> &records)
{
    BookRecordBatch batch;
    for (const TBookRecord &record : records)
        EXPECT_TRUE(batch.Add(record));
    return batch;
}

TEST(GatherImport, TheAcceptedRecordsAreGatheredInOrderAndTheOthersTold)
{
    const std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n"
                            "А,,,,,\r\nБ😀,,,,,\r\n,,,,,\r\nВ,,,,,\r\n";
    std::vector<std::int32_t> told;
    const auto refused =
        exchange::GatherImport(csv, exchange::Format::Csv, false,
                               [&](const Contact &contact, const exchange::PlannedContact &plan) {
                                   told.push_back(contact.line);
                                   EXPECT_FALSE(plan.accepted) << contact.line;
                               });
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(told, (std::vector<std::int32_t>{3, 4})); // the refused and the blank one
    EXPECT_EQ(refused.contacts, 4);
    EXPECT_EQ(recordsOf(refused.records),
              (std::vector<TBookRecord>{{"А", "", "", "", "", ""}, {"В", "", "", "", "", ""}}));

    const auto shortened = exchange::GatherImport(csv, exchange::Format::Csv, true);
    ASSERT_TRUE(shortened.ok());
    EXPECT_EQ(recordsOf(shortened.records), (std::vector<TBookRecord>{{"А", "", "", "", "", ""},
                                                                      {"Б", "", "", "", "", ""},
                                                                      {"В", "", "", "", "", ""}}));
}

// What the vCard writer leaves out never reaches the book either, whichever way it came: a CR in
// a quoted CSV field, a NUL behind quoted-printable; each is told with the contact.
TEST(GatherImport, ControlCharactersAreLeftOutAndTold)
{
    struct Case {
        exchange::Format format;
        std::string file;
        TBookRecord record;
        std::vector<exchange::FieldControls> controls;
    };
    const std::vector<Case> cases = {
        {exchange::Format::Csv,
         "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n\"Ива\rнов\",Иван,,1,,\r\n",
         {"Иванов", "Иван", "", "1", "", ""},
         {{BookField::Surname, {U'\r'}}}},
        {exchange::Format::VCard,
         "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=00=D0=90;;;;\r\nTEL:1=\r\nEND:VCARD\r\n",
         {"А", "", "", "1=", "", ""},
         {{BookField::Surname, {U'\0'}}}},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<exchange::FieldControls>> told;
        const auto gathered = exchange::GatherImport(
            c.file, c.format, false, [&](const Contact &, const exchange::PlannedContact &plan) {
                told.push_back(plan.controls);
            });
        ASSERT_TRUE(gathered.ok());
        ASSERT_EQ(gathered.records.Count(), 1u);
        EXPECT_EQ(DecodeBookRecord(gathered.records.Record(0)), c.record);
        EXPECT_EQ(told, (std::vector<std::vector<exchange::FieldControls>>{c.controls}));
    }
}

TEST(GatherImport, AFaultAfterGoodContactsIsTheOutcome)
{
    const auto gathered = exchange::GatherImport(
        "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\nА,,,,,\nБ,,,,\n", exchange::Format::Csv, false);
    ASSERT_TRUE(gathered.error);
    EXPECT_EQ(gathered.error->failure, exchange::ReadFailure::WrongColumnCount);
    EXPECT_EQ(gathered.error->line, 3);
    EXPECT_FALSE(gathered.ok());
}

// What a gathering gives, in a form to compare: records, contacts, who was told and the fault.
struct Gathered {
    std::vector<TBookRecord> records;
    std::int32_t contacts = 0;
    std::vector<std::pair<std::int32_t, bool>> told; // line, accepted
    std::optional<exchange::ReadError> error;

    bool operator==(const Gathered &) const = default;
};

Gathered gather(std::string_view text, exchange::Format format, std::size_t pieces)
{
    Gathered out;
    const auto gathered = exchange::GatherImport(
        text, format, false,
        [&](const Contact &contact, const exchange::PlannedContact &plan) {
            out.told.emplace_back(contact.line, plan.accepted);
        },
        pieces);
    out.records = recordsOf(gathered.records);
    out.contacts = gathered.contacts;
    out.error = gathered.error;
    return out;
}

std::string card(int i)
{
    std::string text =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Фамилия" + std::to_string(i) + ";Имя;;;\r\n";
    if (i % 3 == 0) // folded
        text += "EMAIL:user" + std::to_string(i) + "@exa\r\n mple.org\r\n";
    if (i % 4 == 0) // a second phone, told
        text += "TEL:1\r\nTEL:2\r\n";
    if (i % 5 == 0) // a character the book cannot hold: refused, told
        text += "NOTE:x\r\nFN:Zoë\r\nN:;Zoë;;;\r\n";
    if (i % 7 == 0) // a soft line break carries the value on into a line that reads as a card
        text += "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nBEGIN:VCARD\r\n";
    return text + (i % 2 ? "end:vcard\r\n" : "END:VCARD\n\n");
}

// However a file is cut into pieces read side by side, the outcome is a reading from the start.
TEST(GatherImport, PiecesGiveWhatOneReadingGives)
{
    std::string vcards;
    std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n";
    for (int i = 0; i < 60; ++i) {
        vcards += card(i);
        csv += "Ф" + std::to_string(i) + ",И,,1," + (i % 5 == 0 ? "😀" : "") + ",\r\n";
        if (i % 9 == 0)
            csv += "\n\xEF\xBB\xBFФ,,,,,\n"; // a blank line, and a mark that is only text here
    }
    std::string cut = vcards; // a card left open half-way: the fault a reading from the start meets
    cut.insert(cut.find("BEGIN:VCARD", cut.size() / 2), "BEGIN:VCARD\r\nN:Открыта;;;;\r\n");
    std::string badRow = csv;
    badRow.insert(badRow.find("\r\n", badRow.size() * 2 / 3) + 2, "a,b\r\n");
    for (const auto &[text, format] :
         {std::pair{vcards, exchange::Format::VCard}, std::pair{cut, exchange::Format::VCard},
          std::pair{csv, exchange::Format::Csv}, std::pair{badRow, exchange::Format::Csv}}) {
        const Gathered whole = gather(text, format, 1);
        EXPECT_GT(whole.contacts, 0);
        for (const std::size_t pieces : {2u, 3u, 5u, 7u, 16u, 64u})
            EXPECT_EQ(gather(text, format, pieces), whole) << pieces << " pieces";
    }
    EXPECT_FALSE(gather(vcards, exchange::Format::VCard, 1).error);
    EXPECT_EQ(gather(cut, exchange::Format::VCard, 5).error->failure,
              exchange::ReadFailure::NestedCard);
    EXPECT_EQ(gather(badRow, exchange::Format::Csv, 5).error->failure,
              exchange::ReadFailure::WrongColumnCount);
}

class ImportWriteTest : public testing::BookFolder {};

TEST_F(ImportWriteTest, AFailureAnywhereInTheWriteLeavesTheBookAsItWas)
{
    const std::string before = bookBytes({{"Иванов", "", "", "1", "", ""}});
    // In three blocks, as pieces read side by side give them: written one after another.
    auto records = batchOf(std::vector(20, TBookRecord{"Новый", "", "", "2", "", ""}));
    records.Append(batchOf(std::vector(20, TBookRecord{"Новый", "", "", "3", "", ""})));
    records.Append(batchOf(std::vector(10, TBookRecord{"Новый", "", "", "4", "", ""})));
    ASSERT_EQ(records.Parts().size(), 3u);
    FaultyFileApi faults;
    const Storage storage(base(), faults);
    int failures = 0;
    for (std::int64_t n = 1;; ++n) {
        writeFile("b.dm", before);
        faults.reset();
        faults.failAt(n, true);
        if (exchange::ImportRecords(storage, at("b.dm"), records, false)) {
            EXPECT_GT(failures, 3);
            break;
        }
        ++failures;
        faults.reset();
        // What any later opening sees, after the storage has put back what it must.
        EXPECT_EQ(Storage(base()).RecordCount(at("b.dm")).value(), 1) << "call " << n;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), before)) << "call " << n;
    }
    const auto written = recordsOf("b.dm");
    ASSERT_EQ(written.size(), 51u);
    EXPECT_EQ(written[20].Phone, "2");
    EXPECT_EQ(written[21].Phone, "3");
    EXPECT_EQ(written[50].Phone, "4");
}

TEST_F(ImportWriteTest, ABookMadeForTheImportIsRemovedWhenTheWriteFails)
{
    FaultyFileApi faults;
    const Storage storage(base(), faults);
    faults.failAt(1, true, ENOSPC);
    const auto records = batchOf({{"А", "", "", "", "", ""}});
    const auto written = exchange::ImportRecords(storage, at("new.dm"), records, true);
    ASSERT_FALSE(written);
    EXPECT_FALSE(exists("new.dm"));
}

// An import in windows of a few records, written piece by piece, gives the book and the
// reports one reading and one write give; a fault in a late window, or a failure anywhere in
// the write, leaves the book as it was, with the fault a reading from the start meets.
TEST_F(ImportWriteTest, AnImportInWindowsGivesWhatOneReadingAndOneWriteGive)
{
    std::string vcards;
    std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n";
    for (int i = 0; i < 60; ++i) {
        vcards += card(i);
        // Quoted fields that run over line ends: no cut may fall inside one.
        csv += "Ф" + std::to_string(i) + "," + (i % 4 == 0 ? "\"И\r\n\"\"ещё\"\"\r\n\"" : "И") +
               ",,1," + (i % 5 == 0 ? "😀" : "") + ",\r\n";
    }
    std::string cut = vcards;
    cut.insert(cut.find("BEGIN:VCARD", cut.size() * 3 / 4), "BEGIN:VCARD\r\nN:Открыта;;;;\r\n");
    std::string badRow = csv;
    badRow.insert(badRow.find("\r\n", badRow.size() * 3 / 4) + 2, "a,b\r\n");
    const std::string before = bookBytes({{"Иванов", "", "", "1", "", ""}});
    for (const auto &[text, format] :
         {std::pair{vcards, exchange::Format::VCard}, std::pair{cut, exchange::Format::VCard},
          std::pair{csv, exchange::Format::Csv}, std::pair{badRow, exchange::Format::Csv}}) {
        const Gathered whole = gather(text, format, 1);
        for (const std::size_t window : {1u, 2u, 7u, 1000u}) {
            const std::string context = std::to_string(window) + " records a window";
            writeFile("b.dm", before);
            Gathered got;
            const Storage storage(base());
            const auto outcome = exchange::ImportInWindows(
                &storage, at("b.dm"), text, format, false,
                [&](const Contact &contact, const exchange::PlannedContact &plan) {
                    got.told.emplace_back(contact.line, plan.accepted);
                },
                false, window);
            EXPECT_EQ(outcome.contacts, whole.contacts) << context;
            EXPECT_EQ(outcome.error, whole.error) << context;
            EXPECT_FALSE(outcome.bookError) << context;
            if (whole.error) {
                EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), before)) << context;
                continue;
            }
            EXPECT_EQ(got.told, whole.told) << context;
            EXPECT_EQ(outcome.accepted, whole.records.size()) << context;
            auto records = recordsOf("b.dm");
            ASSERT_FALSE(records.empty()) << context;
            records.erase(records.begin());
            EXPECT_EQ(records, whole.records) << context;
        }
    }

    // A failure at any call of a write in three pieces leaves the book as it was.
    FaultyFileApi faults;
    const Storage storage(base(), faults);
    int failures = 0;
    for (std::int64_t n = 1;; ++n) {
        writeFile("b.dm", before);
        faults.reset();
        faults.failAt(n, true);
        const auto outcome = exchange::ImportInWindows(&storage, at("b.dm"), csv,
                                                       exchange::Format::Csv, false, {}, false, 25);
        if (!outcome.bookError) {
            EXPECT_GT(failures, 10);
            break;
        }
        ++failures;
        faults.reset();
        EXPECT_EQ(Storage(base()).RecordCount(at("b.dm")).value(), 1) << "call " << n;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), before)) << "call " << n;
    }
    EXPECT_EQ(recordsOf("b.dm").size(), 1u + 48u);
}

// Another writer that, as soon as a failed import of a book it made lets the book go, appends
// a record of its own and confirms it: the import's putting things back must not take it.
class SecondWriterOnRelease final : public FileApi {
public:
    SecondWriterOnRelease(FaultyFileApi &inner, std::function<void()> second)
        : m_inner(inner), m_second(std::move(second))
    {
    }
    int open(const std::string &path, OpenMode mode) override
    {
        const int fd = m_inner.open(path, mode);
        if (mode == OpenMode::ReadWrite && path.ends_with(".dm"))
            m_book = fd;
        return fd;
    }
    int close(int fd) override
    {
        const int rc = m_inner.close(fd);
        if (fd == m_book && m_inner.faultsInjected() > 0 && m_second) {
            std::exchange(m_second, nullptr)();
        }
        return rc;
    }
    std::int64_t pread(int fd, void *b, std::size_t n, std::int64_t at) override
    {
        return m_inner.pread(fd, b, n, at);
    }
    std::int64_t pwrite(int fd, const void *b, std::size_t n, std::int64_t at) override
    {
        return m_inner.pwrite(fd, b, n, at);
    }
    int fstat(int fd, FileStat &out) override { return m_inner.fstat(fd, out); }
    int ftruncate(int fd, std::int64_t size) override { return m_inner.ftruncate(fd, size); }
    int fsync(int fd) override { return m_inner.fsync(fd); }
    int lock(int fd) override { return m_inner.lock(fd); }
    int lstat(const std::string &path, FileStat &out) override { return m_inner.lstat(path, out); }
    int rename(const std::string &a, const std::string &b) override { return m_inner.rename(a, b); }
    int unlink(const std::string &path) override { return m_inner.unlink(path); }
    int listFolder(const std::string &path, std::vector<std::string> &names) override
    {
        return m_inner.listFolder(path, names);
    }
    int link(const std::string &a, const std::string &b) override { return m_inner.link(a, b); }
    int createUnique(const std::string &prefix, std::string &path) override
    {
        return m_inner.createUnique(prefix, path);
    }

private:
    FaultyFileApi &m_inner;
    std::function<void()> m_second;
    int m_book = -1;
};

TEST_F(ImportWriteTest, AFailedCreatingImportNeverRemovesARecordAnotherWriterConfirmed)
{
    const auto records = batchOf({{"А", "", "", "1", "", ""}});
    const TBookRecord theirs{"Б", "", "", "2", "", ""};
    // Where the import's own write to the book is.
    FaultyFileApi faults;
    ASSERT_TRUE(exchange::ImportRecords(Storage(base(), faults), at("new.dm"), records, true));
    const auto &log = faults.log();
    const std::int64_t bookWrite =
        std::find(log.rbegin(), log.rend(), "pwrite").base() - log.begin();
    std::filesystem::remove(at("new.dm"));

    faults.reset();
    faults.failAt(bookWrite, false);
    bool confirmed = false;
    SecondWriterOnRelease files(
        faults, [&] { confirmed = Storage(base()).AppendBookRecord(at("new.dm"), theirs).ok(); });
    ASSERT_FALSE(exchange::ImportRecords(Storage(base(), files), at("new.dm"), records, true));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(recordsOf("new.dm"), std::vector<TBookRecord>{theirs});
}

// The real file system, with the process ending at a chosen call as a kill would end it: no
// destructor runs, nothing is put back, locks go with the process.
class DieAtCall final : public FileApi {
public:
    explicit DieAtCall(std::int64_t n) : m_n(n) {}
    int open(const std::string &path, OpenMode mode) override { return at().open(path, mode); }
    int close(int fd) override { return at().close(fd); }
    std::int64_t pread(int fd, void *b, std::size_t n, std::int64_t o) override
    {
        return at().pread(fd, b, n, o);
    }
    std::int64_t pwrite(int fd, const void *b, std::size_t n, std::int64_t o) override
    {
        return at().pwrite(fd, b, n, o);
    }
    int fstat(int fd, FileStat &out) override { return at().fstat(fd, out); }
    int ftruncate(int fd, std::int64_t size) override { return at().ftruncate(fd, size); }
    int fsync(int fd) override { return at().fsync(fd); }
    int lock(int fd) override { return at().lock(fd); }
    int lstat(const std::string &path, FileStat &out) override { return at().lstat(path, out); }
    int rename(const std::string &a, const std::string &b) override { return at().rename(a, b); }
    int unlink(const std::string &path) override { return at().unlink(path); }
    int listFolder(const std::string &path, std::vector<std::string> &names) override
    {
        return at().listFolder(path, names);
    }
    int link(const std::string &a, const std::string &b) override { return at().link(a, b); }
    int createUnique(const std::string &prefix, std::string &path) override
    {
        return at().createUnique(prefix, path);
    }
    std::int64_t fileClock() override { return SystemFileApi().fileClock(); }

private:
    FileApi &at()
    {
        if (++m_calls == m_n)
            _exit(9);
        return SystemFileApi();
    }
    std::int64_t m_n;
    std::int64_t m_calls = 0;
};

// An import in three pieces killed at each of its file calls in turn: every later opening
// finds the old book or the whole import, never a part, and the next write leaves none of
// the killed write's temporaries.
TEST_F(ImportWriteTest, AnImportKilledAtAnyCallLeavesTheOldBookOrTheWholeImport)
{
    std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\n";
    for (int i = 0; i < 60; ++i)
        csv += "Ф" + std::to_string(i) + ",И,,1,,\r\n";
    const std::string before = bookBytes({{"Иванов", "", "", "1", "", ""}});
    int kills = 0;
    for (std::int64_t n = 1;; ++n) {
        std::filesystem::remove_all(data());
        std::filesystem::create_directory(data());
        writeFile("b.dm", before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DieAtCall files(n);
            const Storage storage(base(), files);
            const auto outcome = exchange::ImportInWindows(
                &storage, at("b.dm"), csv, exchange::Format::Csv, false, {}, false, 25);
            _exit(outcome.bookError ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "call " << n;
        const bool killed = WEXITSTATUS(status) == 9;
        const Storage storage(base());
        const auto count = storage.RecordCount(at("b.dm"));
        ASSERT_TRUE(count) << "call " << n;
        if (!killed) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "call " << n;
            EXPECT_EQ(count.value(), 61) << "call " << n;
            EXPECT_GT(kills, 20);
            break;
        }
        ++kills;
        EXPECT_TRUE(count.value() == 1 || count.value() == 61)
            << "call " << n << ": " << count.value();
        if (count.value() == 1) {
            EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), before)) << "call " << n;
        }
        ASSERT_TRUE(storage.AppendBookRecord(at("b.dm"), {"После", "", "", "2", "", ""}));
        for (const auto &entry : std::filesystem::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name, "b.dm") << "call " << n << ": left behind";
        }
    }
}

} // namespace
} // namespace phonebook
