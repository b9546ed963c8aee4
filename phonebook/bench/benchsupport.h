#pragma once

// What the phone book's benchmarks share: a folder for their files, the records of their
// books, the plain read they are measured against, and a reporter that keeps the medians for
// the ratios they print.

#include "model/records.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace phonebook::bench {

/// A fresh folder in the system's temporary one, removed with all it holds at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string &prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

/// Record i of a benchmark's book: every field filled, one of surnames surnames.
inline TBookRecord sampleRecord(int i, int surnames = 500)
{
    return {"Фамилия" + std::to_string(i % surnames),
            "Имя" + std::to_string(i % 97),
            "Отчество",
            "8-495-" + std::to_string(1000000 + i),
            "user" + std::to_string(i) + "@mail.ru",
            std::to_string(100000 + i)};
}

/// The whole file through a buffer of 64 KiB, as a program that looks at a file once reads it.
inline std::int64_t plainRead(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 16);
    std::int64_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    close(fd);
    return total;
}

/// The measure every benchmark of a book is held against: plain reads of the book, from the page
/// cache, counted as its bytes.
inline void measurePlainRead(benchmark::State &state, const std::string &path, std::int64_t bytes)
{
    plainRead(path); // into the page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(path));
    state.SetBytesProcessed(state.iterations() * bytes);
}

/// The console output, and the medians kept for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

} // namespace phonebook::bench
