// Every file operation of a storage call failed in turn, for each position N until the call
// goes through: once, and from N on. After each try the data folder, opened afresh, holds
// either what it held before, and the call said it failed, or the outcome of the call, and
// the call said it succeeded.

#include "bookfolder.h"

#include "tests/support/faultyfileapi.h"
#include "model/storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

namespace phonebook {
namespace {

namespace fs = std::filesystem;
using testing::sampleRecords;

// What a user would find on re-opening: the configuration's bytes, each book's whole records
// as read by a fresh storage, and which other entries there are.
using FolderView = std::map<std::string, std::string>;

// The entries of two views that differ, for the failure messages.
std::string differences(const FolderView &actual, const FolderView &expected)
{
    std::string out;
    for (const auto &[name, content] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end())
            out += name + " missing; ";
        else if (it->second != content)
            out += name + " differs; ";
    }
    for (const auto &entry : actual) {
        if (!expected.count(entry.first))
            out += entry.first + " appeared; ";
    }
    return out;
}

class FaultSweepTest : public testing::BookFolder {
protected:
    std::int64_t m_runs = 0;

    struct Operation {
        const char *name;
        std::function<void()> prepare; // on top of the standard folder
        std::function<Result<void>(const Storage &)> run;
    };

    void standardFolder()
    {
        fs::remove_all(data());
        fs::create_directory(data());
        writeFile("Config.cfg", configBytes({at("b.dm"), "b.dm"}));
        writeFile("b.dm", bookBytes(sampleRecords()));
        writeFile("other.dm", bookBytes({sampleRecords()[1]}) + "tail");
    }

    FolderView view() const
    {
        const Storage fresh(base());
        // Opening each book first puts back what a failed write left for the next opening.
        for (const auto &entry : fs::directory_iterator(data())) {
            if (entry.path().extension() == ".dm") {
                EXPECT_TRUE(fresh.RecordCount(entry.path().string())) << entry.path();
            }
        }
        FolderView v;
        for (const auto &entry : fs::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Config.cfg.new-") || name.find(".undo.new-") != std::string::npos)
                continue; // a leftover temporary file is neither a book nor the configuration
            if (name == "Config.cfg") {
                v[name] = readFile(name);
            } else if (entry.path().extension() == ".dm") {
                std::string records = "book:";
                const auto count = fresh.RecordCount(at(name));
                for (std::int32_t i = 0; count && i < count.value(); ++i)
                    records += FormatResultLine(fresh.ReadBookRecord(at(name), i).value()) + "\n";
                // The bytes too: a failed append puts back a trailing part it wrote over.
                v[name] = records + "bytes:" + readFile(name);
            } else {
                v[name] = "other"; // an undo file still there after the books were opened
            }
        }
        return v;
    }

    // Runs one operation under every fault; gives the number of faults injected.
    std::int64_t sweep(const Operation &op)
    {
        FaultyFileApi files;
        const Storage storage(base(), files);

        const auto setUp = [&] {
            standardFolder();
            if (op.prepare)
                op.prepare();
        };
        setUp();
        const FolderView before = view();
        files.reset();
        const auto clean = op.run(storage);
        EXPECT_TRUE(clean) << op.name << " fails without faults";
        const FolderView after = view();
        EXPECT_NE(before, after) << op.name << " changes nothing";
        const std::int64_t calls = files.calls();

        std::int64_t injected = 0;
        for (const int error : {EIO, ENOSPC}) {
            for (const bool persistent : {false, true}) {
                for (std::int64_t n = 1;; ++n) {
                    setUp();
                    files.reset();
                    files.setTornBytes(100);
                    files.failAt(n, persistent, error);
                    const auto result = op.run(storage);
                    ++m_runs;
                    const auto log = files.log();
                    injected += files.faultsInjected();
                    if (files.faultsInjected() == 0) {
                        EXPECT_TRUE(result) << op.name;
                        EXPECT_EQ(n, calls + 1) << op.name << ": the calls differ from run to run";
                        break;
                    }
                    const FolderView now = view();
                    std::string where;
                    for (const auto &call : log)
                        where += call + " ";
                    const std::string context = std::string(op.name) + " [" + where + "]" +
                                                (persistent ? " persistent" : " once");
                    if (result) {
                        EXPECT_TRUE(now == after)
                            << context << ": success, yet not done: " << differences(now, after);
                        continue;
                    }
                    // The configuration is replaced by its rename; a failure to sync the folder
                    // after it is still reported, with the new file in place.
                    const bool renamed = std::find(log.begin(), log.end(), "rename") != log.end();
                    EXPECT_TRUE(now == (renamed ? after : before))
                        << context
                        << ": failed, yet changed: " << differences(now, renamed ? after : before);
                }
            }
        }
        return injected;
    }
};

TEST_F(FaultSweepTest, EveryFailedCallLeavesTheFilesAsTheyWereOrAsTheCallLeftThem)
{
    const TBookRecord added{"Кузнецов", "Кузьма", "", "8-901", "", ""};
    const Operation operations[] = {
        {"append", nullptr,
         [&](const Storage &s) { return s.AppendBookRecord(at("b.dm"), added); }},
        {"append over a trailing part", nullptr,
         [&](const Storage &s) { return s.AppendBookRecord(at("other.dm"), added); }},
        {"append a batch", nullptr,
         [&](const Storage &s) { return s.AppendBookRecords(at("b.dm"), sampleRecords()); }},
        {"append a batch over a trailing part", nullptr,
         [&](const Storage &s) { return s.AppendBookRecords(at("other.dm"), sampleRecords()); }},
        {"write in place", nullptr,
         [&](const Storage &s) { return s.WriteBookRecord(at("b.dm"), 1, added); }},
        {"write in place over the record read", nullptr,
         [&](const Storage &s) {
             return s.ReplaceBookRecord(at("b.dm"), 2, sampleRecords()[2], added);
         }},
        {"blank in place", nullptr,
         [&](const Storage &s) { return s.WriteBookRecord(at("b.dm"), 0, TBookRecord{}); }},
        {"write at the end", nullptr,
         [&](const Storage &s) { return s.WriteBookRecord(at("b.dm"), 3, added); }},
        {"replace the configuration", nullptr,
         [&](const Storage &s) {
             return s.WriteConfig({at("other.dm"), "other.dm"});
         }},
        {"first configuration", [&] { fs::remove(at("Config.cfg")); },
         [&](const Storage &s) {
             return s.WriteConfig({at("b.dm"), "b.dm"});
         }},
        {"create", nullptr, [](const Storage &s) { return s.CreateBook("Новая"); }},
        {"delete", nullptr, [](const Storage &s) { return s.DeleteBook("other.dm"); }},
        {"delete the configuration", nullptr, [](const Storage &s) { return s.DeleteConfig(); }},
    };
    std::int64_t injected = 0;
    for (const auto &op : operations)
        injected += sweep(op);
    RecordProperty("faults_injected", std::to_string(injected));
    std::cout << "faults injected: " << injected << " in " << m_runs << " runs\n";
}

TEST_F(FaultSweepTest, TheConfigurationIsSyncedBeforeItsRenameAndTheFolderAfter)
{
    FaultyFileApi files;
    const Storage storage(base(), files);
    standardFolder();
    ASSERT_TRUE(storage.WriteConfig({at("other.dm"), "other.dm"}));
    const auto &log = files.log();
    const auto rename = std::find(log.begin(), log.end(), "rename");
    ASSERT_NE(rename, log.end());
    EXPECT_NE(std::find(log.begin(), rename, "fsync"), rename) << "file not synced before rename";
    EXPECT_NE(std::find(rename, log.end(), "fsync"), log.end()) << "folder not synced after it";
}

} // namespace
} // namespace phonebook
