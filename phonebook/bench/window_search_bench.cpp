// A click on "Поиск" over a book of 1,000,000 records (546 MB, in the page cache) that finds
// ten of them, and one that finds all of them, each timed until the result lines are painted,
// beside a plain sequential read of the same file in the same run. The ratios of the medians
// are printed at the end, and for the million hits the growth of the peak resident memory
// against the size of the result text in UTF-8.

#include "desktop/fakedesktop.h"
#include "model/records.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace phonebook {
namespace {

constexpr int kRecords = 1000000;
constexpr int kMatches = 10;
constexpr int kRepetitions = 7;
const char *const kWanted = "Искомая";
// Every record's patronymic.
const char *const kEveryone = "Отчество";

// Resident and peak resident memory of this process, in bytes.
std::int64_t statusBytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            std::int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

// From here on the peak counts from the memory resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class BenchFolder {
public:
    BenchFolder()
    {
        std::filesystem::create_directory(base() + "/Data");
        std::ofstream out(bookPath(), std::ios::binary);
        std::string chunk;
        for (int i = 0; i < kRecords; ++i) {
            // Ten matches spread over the book, the last near its end.
            const bool wanted = i % (kRecords / kMatches) == kRecords / kMatches - 7;
            TBookRecord record = bench::sampleRecord(i, 5000);
            if (wanted)
                record.Surname = kWanted;
            const auto encoded = EncodeBookRecord(record);
            chunk.append(encoded.value().begin(), encoded.value().end());
            if (chunk.size() > (1 << 22)) {
                out.write(chunk.data(), std::streamsize(chunk.size()));
                chunk.clear();
            }
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
        out.close();
        // "Config.cfg" choosing the book, written as the storage writes it.
        const auto config = EncodeConfigRecord({bookPath(), "bench.dm"});
        std::ofstream(base() + "/Data/Config.cfg", std::ios::binary)
            .write(reinterpret_cast<const char *>(config.value().data()), kConfigRecordSize);
    }
    const std::string &base() const { return m_folder.path(); }
    std::string bookPath() const { return base() + "/Data/bench.dm"; }

private:
    bench::TempFolder m_folder{"dialmir-window-bench"};
};

const BenchFolder &folder()
{
    static const BenchFolder instance;
    return instance;
}

void PlainSequentialRead(benchmark::State &state)
{
    bench::measurePlainRead(state, folder().bookPath(), std::int64_t{kRecords} * kBookRecordSize);
}

struct Case {
    const char *radio;
    const char *value;
    int hits;
};

void searchClick(benchmark::State &state, const Case &wanted)
{
    QDir::setCurrent(QString::fromStdString(folder().base()));
    desktop::FakeDesktop desk;
    TForm1 form(desk);
    form.resize(1024, 768);
    form.show();
    form.findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->setChecked(true);
    form.Timer1Timer();
    form.findChild<QRadioButton *>(QString::fromLatin1(wanted.radio))->setChecked(true);
    form.findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(QString::fromUtf8(wanted.value));
    auto *search = form.findChild<QPushButton *>(QStringLiteral("Button6"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    desk.clear(); // the start-up boxes about the missing icon and sound
    bench::plainRead(folder().bookPath());
    std::int64_t growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memo->clear();
        QApplication::processEvents();
        const std::int64_t before = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        QTest::mouseClick(search, Qt::LeftButton);
        memo->viewport()->repaint();
        state.PauseTiming();
        growth = std::max(growth, statusBytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    const QString shown = memo->toPlainText();
    if (shown.count(QLatin1Char('\n')) + 1 != wanted.hits || !desk.boxes.isEmpty())
        state.SkipWithError("the search did not show the records wanted");
    const double textBytes = double(shown.toUtf8().size());
    state.counters["text_MB"] = textBytes / 1e6;
    state.counters["peak_growth_MB"] = double(growth) / 1e6;
    state.counters["growth_per_text"] = double(growth) / textBytes;
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRecords} * kBookRecordSize);
}

void SearchClickToResultShown(benchmark::State &state)
{
    searchClick(state, {"RadioButton7", kWanted, kMatches});
}

void SearchMillionHitsToResultShown(benchmark::State &state)
{
    searchClick(state, {"RadioButton9", kEveryone, kRecords});
}

BENCHMARK(PlainSequentialRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SearchClickToResultShown)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(SearchMillionHitsToResultShown)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->Iterations(1);

} // namespace
} // namespace phonebook

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    phonebook::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    const auto plain = m.find("PlainSequentialRead");
    for (const char *name : {"SearchClickToResultShown", "SearchMillionHitsToResultShown"}) {
        const auto click = m.find(name);
        if (plain != m.end() && click != m.end() && plain->second > 0)
            std::printf("%s / PlainSequentialRead (medians): %.2fx\n", name,
                        click->second / plain->second);
    }
    benchmark::Shutdown();
    return 0;
}
