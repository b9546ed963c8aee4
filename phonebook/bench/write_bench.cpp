// What a write costs on a book of 100,000 records (54.6 MB) in the page cache, and its two
// parts that grow with the guarantees: the digest of the rest of the book that the undo file
// carries, and the two syncs of the data folder (after the undo file is made and after it is
// deleted). At the end the parts are printed as shares of a whole write (medians).

#include "model/bookundo.h"
#include "model/records.h"
#include "model/storage.h"

#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace phonebook {
namespace {

constexpr int kRecords = 100000;
constexpr int kRepetitions = 9;

class BenchFolder {
public:
    BenchFolder()
    {
        std::filesystem::create_directory(base() + "/Data");
        std::string bytes;
        bytes.reserve(std::size_t{kRecords} * kBookRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            const TBookRecord record{"Фамилия" + std::to_string(i % 500),    "Имя", "Отчество",
                                     "8-495-" + std::to_string(1000000 + i), "",    ""};
            const auto encoded = EncodeBookRecord(record);
            bytes.append(encoded.value().begin(), encoded.value().end());
        }
        std::ofstream(big(), std::ios::binary).write(bytes.data(), bytes.size());
        std::ofstream(small(), std::ios::binary).write(bytes.data(), 3 * kBookRecordSize);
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

void WriteInPlaceBigBook(benchmark::State &state)
{
    const Storage storage(folder().base());
    std::int32_t index = 0;
    for (auto _ : state) {
        if (!storage.WriteBookRecord(folder().big(), index, kRecord))
            state.SkipWithError("the write failed");
        index = (index + 7919) % kRecords;
    }
}

void AppendBigBook(benchmark::State &state)
{
    const Storage storage(folder().base());
    for (auto _ : state) {
        if (!storage.AppendBookRecord(folder().big(), kRecord))
            state.SkipWithError("the append failed");
    }
}

// The same write on a book of three records: the write without the digest's reading.
void WriteInPlaceSmallBook(benchmark::State &state)
{
    const Storage storage(folder().base());
    for (auto _ : state) {
        if (!storage.WriteBookRecord(folder().small(), 1, kRecord))
            state.SkipWithError("the write failed");
    }
}

void DigestOfBigBook(benchmark::State &state)
{
    auto book = detail::OpenFile::open(SystemFileApi(), folder().big(), OpenMode::ReadWrite);
    if (!book) {
        state.SkipWithError("the book does not open");
        return;
    }
    std::uint64_t digest = 0;
    for (auto _ : state) {
        const std::int64_t at = std::int64_t{kRecords / 2} * kBookRecordSize;
        if (detail::DigestOutside(book.value(), book.value().size(), at, at + kBookRecordSize,
                                  digest) < 0)
            state.SkipWithError("the digest failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * book.value().size());
}

// An undo file's life in the folder (made, linked in, deleted), with the two folder syncs a
// write now makes and without them: the difference is what the syncs cost a write.
void undoFileCycle(benchmark::State &state, bool synced)
{
    FileApi &files = SystemFileApi();
    const std::string undo = folder().big() + ".bench-undo";
    for (auto _ : state) {
        std::string fresh;
        const int fd = files.createUnique(undo + ".new-", fresh);
        if (fd < 0 || files.link(fresh, undo) < 0) {
            state.SkipWithError("no undo file");
            return;
        }
        files.close(fd);
        files.unlink(fresh);
        if (synced)
            detail::SyncFolderOf(files, undo);
        files.unlink(undo);
        if (synced)
            detail::SyncFolderOf(files, undo);
    }
}

void UndoFileWithFolderSyncs(benchmark::State &state)
{
    undoFileCycle(state, true);
}
void UndoFileWithoutFolderSyncs(benchmark::State &state)
{
    undoFileCycle(state, false);
}

BENCHMARK(WriteInPlaceBigBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(AppendBigBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(WriteInPlaceSmallBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(DigestOfBigBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(UndoFileWithFolderSyncs)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(UndoFileWithoutFolderSyncs)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

} // namespace
} // namespace phonebook

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    phonebook::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    const auto median = [&](const char *name) {
        const auto it = m.find(name);
        return it == m.end() ? 0.0 : it->second;
    };
    const double syncs = median("UndoFileWithFolderSyncs") - median("UndoFileWithoutFolderSyncs");
    for (const char *write : {"WriteInPlaceBigBook", "AppendBigBook"}) {
        if (median(write) > 0)
            std::printf("%s: %.3f ms; the digest %.3f ms (%.2f of it), the folder syncs %.3f ms "
                        "(%.2f of it)\n",
                        write, median(write), median("DigestOfBigBook"),
                        median("DigestOfBigBook") / median(write), syncs, syncs / median(write));
    }
    if (const double small = median("WriteInPlaceSmallBook"); small > 0)
        std::printf("WriteInPlaceSmallBook: %.3f ms; the folder syncs %.3f ms (%.2f of it)\n",
                    small, syncs, syncs / small);
    benchmark::Shutdown();
    return 0;
}
