// One build of the parabola into the plot image, against a loop that only evaluates the
// same samples. Compare the medians: ./plotter_bench --benchmark_repetitions=10
#include "model/function.h"
#include "model/plot.h"
#include "ui/plotimage.h"

#include <benchmark/benchmark.h>

namespace plotter {
namespace {

const FieldTexts kParabola{"1", "-2", "-3", ""};

void BM_ParabolaBuild(benchmark::State &state)
{
    PlotGeometry geometry;
    PlotImage plot;
    plot.setResolution(QSize(944, 493), 1);
    for (auto _ : state) {
        SetPlotGeometry(geometry);
        if (CheckInput(FunctionKind::Parabola, kParabola, ".") != CheckOutcome::Accepted)
            state.SkipWithError("refused");
        const std::optional<Coefficients> k =
            readCoefficients(FunctionKind::Parabola, kParabola, ".");
        Sweep sweep(FunctionKind::Parabola, *k, geometry);
        PlotImage::Writer setPoint = plot.writer();
        while (const std::optional<ScreenPoint> point = sweep.next())
            setPoint(*point);
        const SweepOutcome outcome = sweep.outcome();
        benchmark::DoNotOptimize(outcome);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 76188);
}
BENCHMARK(BM_ParabolaBuild);

void BM_ParabolaEvaluateOnly(benchmark::State &state)
{
    const std::optional<Coefficients> k = readCoefficients(FunctionKind::Parabola, kParabola, ".");
    for (auto _ : state) {
        forEachSample([&](float x) {
            std::optional<float> y = evaluate(FunctionKind::Parabola, *k, x);
            benchmark::DoNotOptimize(y);
        });
    }
    state.SetItemsProcessed(state.iterations() * 76188);
}
BENCHMARK(BM_ParabolaEvaluateOnly);

} // namespace
} // namespace plotter

BENCHMARK_MAIN();
