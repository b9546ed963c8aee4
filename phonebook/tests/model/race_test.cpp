// Two processes writing one book at once, as two copies of the program would: each appends
// records of its own and writes some of them over in place. Whatever a write confirmed is in
// the book at the end, and nothing is there that nobody wrote.

#include "bookfolder.h"

#include "model/storage.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace phonebook {
namespace {

constexpr int kWriters = 2;
constexpr int kOperationsEach = 1500;

class RaceTest : public testing::BookFolder {
protected:
    std::string logOf(int writer) const { return at("log" + std::to_string(writer)); }

    // One writer's run; every confirmed write goes to its log as "index surname".
    void writer(int id) const
    {
        const Storage storage(base());
        const std::string book = at("b.dm");
        std::ofstream log(logOf(id));
        std::mt19937 random(static_cast<unsigned>(id) * 7919u + 1u);
        std::vector<std::int32_t> mine;
        int failures = 0;
        for (int op = 0; op < kOperationsEach; ++op) {
            const std::string tag = "w" + std::to_string(id) + "-" + std::to_string(op);
            const TBookRecord record{tag, "Имя", "", std::to_string(op), "", ""};
            if (mine.empty() || random() % 3 != 0) {
                if (!storage.AppendBookRecord(book, record)) {
                    ++failures;
                    continue;
                }
                // Reads take no lock: the record is found where the append put it.
                const auto found = storage.FindBySurname(book, tag, 0);
                if (!found || !found.value()) {
                    log << "lost " << tag << "\n";
                    continue;
                }
                mine.push_back(found.value()->index);
                log << found.value()->index << " " << tag << "\n";
            } else {
                const std::int32_t index = mine[random() % mine.size()];
                if (!storage.WriteBookRecord(book, index, record)) {
                    ++failures;
                    continue;
                }
                log << index << " " << tag << "\n";
            }
        }
        log << "failures " << failures << "\n";
    }
};

TEST_F(RaceTest, TwoProcessesWritingOneBookLoseNoConfirmedRecordAndMakeNone)
{
    writeFile("b.dm", "");
    std::vector<pid_t> children;
    for (int id = 0; id < kWriters; ++id) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writer(id);
            std::fflush(nullptr);
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // The last confirmed write of each index, from the logs, in each writer's own order: only
    // its writer ever writes a record over.
    std::map<std::int32_t, std::string> expected;
    int appended = 0;
    int failures = 0;
    for (int id = 0; id < kWriters; ++id) {
        std::istringstream log(readFile("log" + std::to_string(id)));
        std::string first;
        std::string second;
        while (log >> first >> second) {
            ASSERT_NE(first, "lost") << second << " was confirmed, then not found";
            if (first == "failures") {
                failures += std::stoi(second);
                continue;
            }
            const std::int32_t index = std::stoi(first);
            if (!expected.count(index))
                ++appended;
            expected[index] = second;
        }
    }
    const auto records = recordsOf("b.dm");
    EXPECT_EQ(readFile("b.dm").size() % kBookRecordSize, 0u);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(appended));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto it = expected.find(static_cast<std::int32_t>(i));
        ASSERT_NE(it, expected.end()) << "record " << i << " nobody confirmed";
        EXPECT_EQ(records[i].Surname, it->second) << "record " << i;
    }
    EXPECT_FALSE(exists("b.dm.undo"));
    // Each write waits for the other's: only a write held up beyond its two seconds (a sync
    // stalled on a busy disk) may fail, and such a failure was left out of the book above. A
    // write that did not wait would fail about as often as the two meet.
    EXPECT_LT(failures, kWriters * kOperationsEach / 50);
    RecordProperty("failures", std::to_string(failures));
    RecordProperty("records", std::to_string(records.size()));
}

} // namespace
} // namespace phonebook
