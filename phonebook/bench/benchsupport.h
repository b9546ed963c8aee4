#pragma once

// What the phone book's benchmarks share: the plain read they are measured against, and a
// reporter that keeps the medians for the ratios they print.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace phonebook::bench {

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
