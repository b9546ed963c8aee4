// What an add and a save cost on a book of 1,000,000 records (546 MB) against the same on a
// book of 100 records: a write reads only what it writes over and a fixed amount next to it,
// so the two should cost about the same. Each is measured with the book in the page cache and
// with its pages dropped before every write (posix_fadvise DONTNEED), as from a cold disk. At
// the end the ratios of the big book to the small one are printed (medians).

#include "model/records.h"
#include "model/storage.h"

#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace phonebook {
namespace {

constexpr int kBigRecords = 1000000;
constexpr int kSmallRecords = 100;
constexpr int kRepetitions = 9;

class BenchFolder {
public:
    BenchFolder()
    {
        std::filesystem::create_directory(base() + "/Data");
        std::string chunk;
        for (int i = 0; i < 1000; ++i) {
            const auto encoded = EncodeBookRecord(bench::sampleRecord(i));
            chunk.append(encoded.value().begin(), encoded.value().end());
        }
        std::ofstream bigBook(big(), std::ios::binary);
        for (int i = 0; i < kBigRecords / 1000; ++i)
            bigBook.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        bigBook.close();
        std::ofstream(small(), std::ios::binary)
            .write(chunk.data(), std::streamsize{kSmallRecords} * kBookRecordSize);
        // On the disk before any write is measured: else the first sync writes them all.
        for (const std::string &book : {big(), small()}) {
            const int fd = ::open(book.c_str(), O_RDONLY | O_CLOEXEC);
            ::fsync(fd);
            ::close(fd);
        }
    }
    const std::string &base() const { return m_folder.path(); }
    std::string big() const { return base() + "/Data/big.dm"; }
    std::string small() const { return base() + "/Data/small.dm"; }

private:
    bench::TempFolder m_folder{"dialmir-write-bench"};
};

const BenchFolder &folder()
{
    static const BenchFolder instance;
    return instance;
}

const TBookRecord kRecord{"Кузнецов", "Кузьма", "", "8-901", "k@mail.ru", ""};

// The book's pages out of the page cache (written back first, so that they can go).
void dropPages(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

enum class Kind { Add, Save };

void measureWrite(benchmark::State &state, const std::string &book, int records, Kind kind,
                  bool cold)
{
    const Storage storage(folder().base());
    std::int32_t index = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropPages(book);
            state.ResumeTiming();
        }
        const bool done = kind == Kind::Add ? storage.AppendBookRecord(book, kRecord).ok()
                                            : storage.WriteBookRecord(book, index, kRecord).ok();
        if (!done)
            state.SkipWithError("the write failed");
        index = (index + 7919) % records;
    }
}

void AddBig(benchmark::State &s)
{
    measureWrite(s, folder().big(), kBigRecords, Kind::Add, false);
}
void AddSmall(benchmark::State &s)
{
    measureWrite(s, folder().small(), kSmallRecords, Kind::Add, false);
}
void SaveBig(benchmark::State &s)
{
    measureWrite(s, folder().big(), kBigRecords, Kind::Save, false);
}
void SaveSmall(benchmark::State &s)
{
    measureWrite(s, folder().small(), kSmallRecords, Kind::Save, false);
}
void AddBigCold(benchmark::State &s)
{
    measureWrite(s, folder().big(), kBigRecords, Kind::Add, true);
}
void AddSmallCold(benchmark::State &s)
{
    measureWrite(s, folder().small(), kSmallRecords, Kind::Add, true);
}
void SaveBigCold(benchmark::State &s)
{
    measureWrite(s, folder().big(), kBigRecords, Kind::Save, true);
}
void SaveSmallCold(benchmark::State &s)
{
    measureWrite(s, folder().small(), kSmallRecords, Kind::Save, true);
}

BENCHMARK(AddBig)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(AddSmall)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SaveBig)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SaveSmall)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(AddBigCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(AddSmallCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SaveBigCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SaveSmallCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

} // namespace
} // namespace phonebook

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    phonebook::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto median = [&](const std::string &name) {
        const auto it = reporter.medians.find(name);
        return it == reporter.medians.end() ? 0.0 : it->second;
    };
    for (const char *kind : {"Add", "Save"}) {
        for (const char *cache : {"", "Cold"}) {
            const double big = median(std::string(kind) + "Big" + cache);
            const double small = median(std::string(kind) + "Small" + cache);
            if (big > 0 && small > 0)
                std::printf("%s%s: 1,000,000 records %.3f ms, 100 records %.3f ms: %.2f x\n", kind,
                            *cache ? " (pages dropped)" : " (in the page cache)", big, small,
                            big / small);
        }
    }
    benchmark::Shutdown();
    return 0;
}
