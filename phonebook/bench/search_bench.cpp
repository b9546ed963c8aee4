// A search and an edit-page scan over a book of 100,000 records (54.6 MB) in the page cache,
// each beside a plain sequential read of the same file in the same run. At the end the ratios
// of the medians are printed.

#include "model/records.h"
#include "model/storage.h"

#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace phonebook {
namespace {

constexpr int kRecords = 100000;
constexpr int kRepetitions = 9;

class BenchBook {
public:
    BenchBook()
    {
        std::filesystem::create_directory(base() + "/Data");
        // 500 surnames, so that a search finds one record in 500.
        std::string bytes;
        bytes.reserve(std::size_t{kRecords} * kBookRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            const auto encoded = EncodeBookRecord(bench::sampleRecord(i));
            bytes.append(encoded.value().begin(), encoded.value().end());
        }
        std::ofstream(path(), std::ios::binary).write(bytes.data(), bytes.size());
    }
    const std::string &base() const { return m_folder.path(); }
    std::string path() const { return base() + "/Data/bench.dm"; }

private:
    bench::TempFolder m_folder{"dialmir-bench"};
};

const BenchBook &book()
{
    static const BenchBook instance;
    return instance;
}

void PlainSequentialRead(benchmark::State &state)
{
    bench::measurePlainRead(state, book().path(), std::int64_t{kRecords} * kBookRecordSize);
}

void SearchBookBySurname(benchmark::State &state)
{
    const Storage storage(book().base());
    const std::string path = book().path();
    bench::plainRead(path);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto outcome = storage.SearchBook(path, SearchField::Surname, "Фамилия123");
        found = outcome.lineCount;
        benchmark::DoNotOptimize(found);
    }
    if (found != kRecords / 500)
        state.SkipWithError("the search found the wrong records");
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRecords} * kBookRecordSize);
}

void FindBySurnameWithoutMatch(benchmark::State &state)
{
    const Storage storage(book().base());
    const std::string path = book().path();
    bench::plainRead(path);
    bool found = false;
    for (auto _ : state) {
        const auto result = storage.FindBySurname(path, "Нет такой", 0);
        found = !result || result.value().has_value();
        benchmark::DoNotOptimize(found);
    }
    if (found)
        state.SkipWithError("the scan found a record that is not there");
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRecords} * kBookRecordSize);
}

BENCHMARK(PlainSequentialRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SearchBookBySurname)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(FindBySurnameWithoutMatch)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

} // namespace
} // namespace phonebook

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    phonebook::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    const auto plain = m.find("PlainSequentialRead");
    if (plain != m.end() && plain->second > 0) {
        for (const char *name : {"SearchBookBySurname", "FindBySurnameWithoutMatch"}) {
            if (const auto it = m.find(name); it != m.end())
                std::printf("%s / PlainSequentialRead (medians): %.2fx\n", name,
                            it->second / plain->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
