// Export and import of a book of 100,000 records (54.6 MB), each beside the plain file work it
// cannot do without: an export beside a plain read of the book plus a plain write of the text
// it writes, an import beside a plain read of the text plus a plain write of the book's bytes.
// The files stay in the page cache. An export writes as to standard output (no sync); an
// import syncs the book, as the storage must, so its plain write syncs too. At the end the
// ratios of the medians are printed.

#include "exchange/exchange.h"
#include "model/records.h"
#include "model/storage.h"

#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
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

using exchange::Format;

// The whole file in memory, as the import needs it.
std::string loadFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    fstat(fd, &st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    for (ssize_t n;
         done < bytes.size() && (n = read(fd, bytes.data() + done, bytes.size() - done)) > 0;)
        done += static_cast<std::size_t>(n);
    close(fd);
    bytes.resize(done);
    return bytes;
}

void writeAll(const std::string &path, std::string_view bytes, bool sync)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 20));
        if (n <= 0)
            std::abort();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (sync)
        fsync(fd);
    close(fd);
}

class BenchFiles {
public:
    BenchFiles()
    {
        std::string bytes;
        bytes.reserve(std::size_t{kRecords} * kBookRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            const auto encoded = EncodeBookRecord(bench::sampleRecord(i));
            bytes.append(encoded.value().begin(), encoded.value().end());
        }
        writeAll(book(), bytes, false);
        for (const Format format : {Format::VCard, Format::Csv}) {
            std::string text;
            const auto outcome =
                exchange::ExportBook(Storage(base()), book(), format, [&](std::string_view piece) {
                    text += piece;
                    return true;
                });
            if (!outcome.ok() || outcome.written != kRecords)
                std::abort();
            writeAll(textPath(format), text, false);
        }
    }
    const std::string &base() const { return m_folder.path(); }
    std::string book() const { return base() + "/bench.dm"; }
    std::string textPath(Format format) const
    {
        return base() + (format == Format::VCard ? "/bench.vcf" : "/bench.csv");
    }
    std::string output() const { return base() + "/out"; }
    std::string target() const { return base() + "/target.dm"; }

private:
    bench::TempFolder m_folder{"dialmir-exchange-bench"};
};

const BenchFiles &files()
{
    static const BenchFiles instance;
    return instance;
}

void PlainReadBook(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::plainRead(files().book()));
}

// The text of an export, written as it is, without a sync.
void PlainWriteText(benchmark::State &state, Format format)
{
    const std::string text = loadFile(files().textPath(format));
    for (auto _ : state)
        writeAll(files().output(), text, false);
}

void PlainReadText(benchmark::State &state, Format format)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::plainRead(files().textPath(format)));
}

// The bytes of the imported book, written and synced.
void PlainWriteBook(benchmark::State &state)
{
    const std::string bytes = loadFile(files().book());
    for (auto _ : state)
        writeAll(files().target(), bytes, true);
}

void Export(benchmark::State &state, Format format)
{
    const Storage storage(files().base());
    for (auto _ : state) {
        const int fd = open(files().output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto outcome =
            exchange::ExportBook(storage, files().book(), format, [&](std::string_view piece) {
                return write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
            });
        close(fd);
        if (!outcome.ok() || outcome.written != kRecords)
            state.SkipWithError("the export failed");
    }
}

// Read, check and append as the tool does; the target starts empty each time.
void Import(benchmark::State &state, Format format, std::size_t pieces)
{
    const Storage storage(files().base());
    for (auto _ : state) {
        state.PauseTiming();
        writeAll(files().target(), {}, false);
        state.ResumeTiming();
        const auto gathered =
            exchange::GatherImport(loadFile(files().textPath(format)), format, false, {}, pieces);
        if (!gathered.ok() || gathered.records.Count() != kRecords ||
            !exchange::ImportRecords(storage, files().target(), gathered.records, false))
            state.SkipWithError("the import failed");
    }
}

// The storage's own share of an import: the records gathered, one AppendBookRecords.
void StorageAppend(benchmark::State &state)
{
    const Storage storage(files().base());
    const auto gathered =
        exchange::GatherImport(loadFile(files().textPath(Format::Csv)), Format::Csv, false);
    for (auto _ : state) {
        state.PauseTiming();
        writeAll(files().target(), {}, false);
        state.ResumeTiming();
        if (!storage.AppendBookRecords(files().target(), gathered.records))
            state.SkipWithError("the append failed");
    }
}

BENCHMARK(PlainReadBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(PlainWriteText, vcard, Format::VCard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(PlainWriteText, csv, Format::Csv)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Export, vcard, Format::VCard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Export, csv, Format::Csv)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(PlainReadText, vcard, Format::VCard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(PlainReadText, csv, Format::Csv)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK(PlainWriteBook)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(StorageAppend)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
// The imports: as the tool does (the file read in as many pieces as the machine's processors
// suit, 0), and in 1, 2, 4 and 8 pieces, for machines with fewer or more processors.
struct ImportVariant {
    const char *name;
    Format format;
    std::size_t pieces;
};
constexpr ImportVariant kImports[] = {
    {"vcard", Format::VCard, 0},   {"csv", Format::Csv, 0},       {"vcard_1", Format::VCard, 1},
    {"csv_1", Format::Csv, 1},     {"vcard_2", Format::VCard, 2}, {"csv_2", Format::Csv, 2},
    {"vcard_4", Format::VCard, 4}, {"vcard_8", Format::VCard, 8},
};

} // namespace
} // namespace phonebook

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (const auto &variant : phonebook::kImports)
        benchmark::RegisterBenchmark((std::string("Import/") + variant.name).c_str(),
                                     phonebook::Import, variant.format, variant.pieces)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(phonebook::kRepetitions);
    phonebook::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    const auto median = [&](const std::string &name) {
        const auto it = m.find(name);
        return it == m.end() ? 0.0 : it->second;
    };
    for (const auto &variant : phonebook::kImports) {
        const char *format = variant.name;
        const std::string f = format;
        const std::string text = f.substr(0, f.find('_')); // the file the variant reads
        const double exportBase = median("PlainReadBook") + median("PlainWriteText/" + text);
        const double importBase = median("PlainReadText/" + text) + median("PlainWriteBook");
        if (exportBase > 0 && median("Export/" + f) > 0)
            std::printf("Export %s / (PlainReadBook + PlainWriteText) (medians): %.2fx\n", format,
                        median("Export/" + f) / exportBase);
        if (importBase > 0 && median("Import/" + f) > 0)
            std::printf("Import %s / (PlainReadText + PlainWriteBook) (medians): %.2fx\n", format,
                        median("Import/" + f) / importBase);
    }
    benchmark::Shutdown();
    return 0;
}
