#include "model/plot.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace plotter {
namespace {

PlotGeometry geometry()
{
    PlotGeometry g;
    SetPlotGeometry(g);
    return g;
}

Coefficients coefficients(double a, double b, double c, double z = 0)
{
    Coefficients k;
    k.a = a;
    k.b = b;
    k.c = c;
    k.z = z;
    return k;
}

struct Drawn {
    SweepOutcome outcome;
    std::vector<float> x;
    std::vector<ScreenPoint> points;
};

// Records every point set, with the sample it came from.
Drawn draw(FunctionKind kind, const Coefficients &k)
{
    Drawn d;
    std::vector<float> samples;
    forEachSample([&](float x) { samples.push_back(x); });
    Sweep sweep(kind, k, geometry());
    size_t i = 0;
    while (const std::optional<ScreenPoint> p = sweep.next()) {
        d.x.push_back(samples.at(i++));
        d.points.push_back(*p);
    }
    d.outcome = sweep.outcome();
    EXPECT_FALSE(sweep.next()) << "an ended sweep stays ended";
    return d;
}

TEST(Sweep, RunsInSinglePrecisionFromMinus381To381)
{
    std::vector<float> samples;
    forEachSample([&](float x) { samples.push_back(x); });
    ASSERT_EQ(samples.size(), 76188u);
    EXPECT_EQ(samples.front(), -381.0f);
    EXPECT_NEAR(samples.back(), 380.99106, 1e-4);
    EXPECT_EQ(kSweepStep, 0.0099999998f);

    size_t nearest = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_NE(samples[i], 0.0f) << "sample " << i + 1;
        if (std::fabs(samples[i]) < std::fabs(samples[nearest]))
            nearest = i;
    }
    EXPECT_EQ(nearest + 1, 38095u);
    EXPECT_NEAR(samples[nearest], 0.000526, 1e-6);
}

TEST(PlotGeometry, ShowsMinus15To15OnBothAxes)
{
    const PlotGeometry g = geometry();
    EXPECT_EQ(g.scale, 232);
    EXPECT_EQ(g.originX, 3600);
    EXPECT_EQ(g.originY, 3600);
    EXPECT_EQ(g.low, 120);
    EXPECT_EQ(g.high, 7080);
    EXPECT_EQ(mapPoint(g, -15, 15), (ScreenPoint{120, 120}));
    EXPECT_EQ(mapPoint(g, 15, -15), (ScreenPoint{7080, 7080}));
    EXPECT_EQ(mapPoint(g, 0, 0), (ScreenPoint{3600, 3600}));
    EXPECT_EQ(mapPoint(g, 1, -4), (ScreenPoint{3832, 4528}));
}

TEST(PlotGeometry, ClampsPointsOutsideOntoTheNearestEdgeOrCorner)
{
    const PlotGeometry g = geometry();
    const struct {
        float x, y;
        ScreenPoint expected;
    } cases[] = {
        {0, 100, {3600, 120}},       {0, -100, {3600, 7080}},   {-100, 0, {120, 3600}},
        {100, 0, {7080, 3600}},      {-100, 100, {120, 120}},   {100, -100, {7080, 7080}},
        {-14.5f, 14.5f, {236, 236}}, {0, FLT_MAX, {3600, 120}}, {0, -FLT_MAX, {3600, 7080}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapPoint(g, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(ToSingle, RefusesWhatDoesNotRoundToAFiniteFloat)
{
    EXPECT_EQ(toSingle(FLT_MAX), FLT_MAX);
    EXPECT_EQ(toSingle(-FLT_MAX), -FLT_MAX);
    EXPECT_EQ(toSingle(std::nextafter(kSingleOverflow, 0.0)), FLT_MAX);
    EXPECT_FALSE(toSingle(kSingleOverflow));
    EXPECT_FALSE(toSingle(-kSingleOverflow));
    EXPECT_FALSE(toSingle(INFINITY));
    EXPECT_FALSE(toSingle(NAN));
    EXPECT_EQ(toSingle(1e-50), 0.0f);
}

TEST(Sweep, ParabolaLeavesTheSquareThroughTheTopEdge)
{
    const Drawn d = draw(FunctionKind::Parabola, coefficients(1, 0, 0));
    ASSERT_EQ(d.outcome, SweepOutcome::Complete);
    ASSERT_EQ(d.points.size(), 76188u);
    for (size_t i = 0; i < d.points.size(); ++i) {
        const float x = d.x[i];
        const ScreenPoint p = d.points[i];
        if (std::fabs(x) > 3.873f) {
            ASSERT_EQ(p.Y, 120) << x;
        } else if (std::fabs(x) < 3.872f) {
            ASSERT_GT(p.Y, 120) << x;
        }
        if (x <= -15) {
            ASSERT_EQ(p, (ScreenPoint{120, 120})) << "top left corner at " << x;
        }
        if (x >= 15) {
            ASSERT_EQ(p, (ScreenPoint{7080, 120})) << "top right corner at " << x;
        }
    }
}

TEST(Sweep, SineFormsShortRunsOnTheSideEdges)
{
    const Drawn d = draw(FunctionKind::Sine, coefficients(0, 1, 0));
    ASSERT_EQ(d.outcome, SweepOutcome::Complete);
    float lowest = 7080, highest = 120;
    for (size_t i = 0; i < d.points.size(); ++i) {
        if (std::fabs(d.x[i]) < 15)
            continue;
        const ScreenPoint p = d.points[i];
        ASSERT_EQ(p.X, d.x[i] < 0 ? 120 : 7080) << d.x[i];
        lowest = std::min(lowest, p.Y);
        highest = std::max(highest, p.Y);
    }
    EXPECT_NEAR(lowest, 3368, 0.01);
    EXPECT_NEAR(highest, 3832, 0.01);
}

TEST(Sweep, HyperbolaNeverDividesByZeroAndHitsBothEdgesNearZero)
{
    const Drawn d = draw(FunctionKind::Hyperbola, coefficients(0, 1, 0));
    ASSERT_EQ(d.outcome, SweepOutcome::Complete);
    ASSERT_EQ(d.points.size(), 76188u);
    for (size_t i = 0; i < d.points.size(); ++i) {
        if (std::fabs(d.x[i]) < 0.01f) {
            EXPECT_EQ(d.points[i].Y, d.x[i] < 0 ? 7080 : 120) << d.x[i];
        }
    }
}

TEST(Sweep, PowerWithZeroLeadingAndWholeExponentDrawsTheLine)
{
    const Drawn power = draw(FunctionKind::Power, coefficients(0, 2, 1, 3));
    const Drawn line = draw(FunctionKind::Linear, coefficients(0, 2, 1));
    ASSERT_EQ(power.outcome, SweepOutcome::Complete);
    EXPECT_EQ(power.points, line.points);
}

struct OverflowCase {
    const char *name;
    FunctionKind kind;
    Coefficients k;
    SweepOutcome outcome;
    bool anyDrawn;
    bool allDrawn;
};

class SweepErrors : public testing::TestWithParam<OverflowCase> {};

TEST_P(SweepErrors, StopAtTheFirstBadSampleKeepingThePointsBefore)
{
    const OverflowCase &c = GetParam();
    const Drawn d = draw(c.kind, c.k);
    EXPECT_EQ(d.outcome, c.outcome) << c.name;
    EXPECT_EQ(!d.points.empty(), c.anyDrawn) << c.name;
    EXPECT_EQ(d.points.size() == 76188u, c.allDrawn) << c.name;
}

const OverflowCase kOverflowCases[] = {
    {"z = 14 draws", FunctionKind::Power, coefficients(1, 0, 0, 14), SweepOutcome::Complete, true,
     true},
    {"z = 15 exceeds the float range at once", FunctionKind::Power, coefficients(1, 0, 0, 15),
     SweepOutcome::CalculationError, false, false},
    {"z = 0.5 is undefined for x < 0", FunctionKind::Power, coefficients(1, 0, 0, 0.5),
     SweepOutcome::CalculationError, false, false},
    {"z = -1 is fine, x is never 0", FunctionKind::Power, coefficients(1, 0, 0, -1),
     SweepOutcome::Complete, true, true},
    {"a = 1e34", FunctionKind::Parabola, coefficients(1e34, 0, 0), SweepOutcome::CalculationError,
     false, false},
    {"the right branch overflows later", FunctionKind::Parabola, coefficients(2e33, 2e35, 0),
     SweepOutcome::CalculationError, true, false},
    {"a huge c overflows the double sum", FunctionKind::Linear, coefficients(0, 1, 1.7e308),
     SweepOutcome::CalculationError, false, false},
    {"b = 1e308 makes x*b infinite", FunctionKind::Linear, coefficients(0, 1e308, 0),
     SweepOutcome::CalculationError, false, false},
    {"inf - inf is invalid", FunctionKind::Parabola, coefficients(1e308, -1e308, 0),
     SweepOutcome::CalculationError, false, false},
    {"a tiny hyperbola stays finite", FunctionKind::Hyperbola, coefficients(0, 1e-300, 0),
     SweepOutcome::Complete, true, true},
    {"b / x beyond the float range near 0", FunctionKind::Hyperbola, coefficients(0, 1e36, 0),
     SweepOutcome::CalculationError, true, false},
    {"sine with a huge b", FunctionKind::Sine, coefficients(0, 1e39, 0),
     SweepOutcome::CalculationError, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SweepErrors, testing::ValuesIn(kOverflowCases));

} // namespace
} // namespace plotter
