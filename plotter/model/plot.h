#pragma once

#include "model/function.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace plotter {

/// The plot square in twips on the main window's client area (y grows downwards).
struct PlotGeometry {
    int16_t scale = 0;   // twips per unit on both axes
    int16_t originX = 0; // screen x of x = 0
    int16_t originY = 0; // screen y of y = 0
    int16_t low = 0;     // lowest screen coordinate of the plot area, both axes
    int16_t high = 0;    // highest screen coordinate of the plot area, both axes
};

/// Sets the fixed values: 232 twips a unit, origin at (3600, 3600), area 120 to 7080,
/// which shows -15 to 15 on both axes.
void SetPlotGeometry(PlotGeometry &geometry);

/// A point in twips as it is set on the screen.
struct ScreenPoint {
    float X = 0;
    float Y = 0;
    bool operator==(const ScreenPoint &) const = default;
};

// The sweep runs in single precision exactly as written: the step is 0.01 rounded to a
// float, and every x is the float sum of the one before and the step.
inline constexpr float kSweepStart = -381.0f;
inline constexpr float kSweepEnd = 381.0f;
inline constexpr float kSweepStep = 0.01f;

// The smallest double that no longer rounds to a finite float (FLT_MAX plus half an ulp).
// Comparing against it keeps the conversion to float defined.
inline constexpr double kSingleOverflow = 0x1.ffffffp+127;

/// A double stored as a float; empty when it is not finite or exceeds the float range.
inline std::optional<float> toSingle(double value)
{
    if (!(std::fabs(value) < kSingleOverflow)) // false for a NaN as well
        return std::nullopt;
    return static_cast<float>(value);
}

/// y at a sample in double precision, before it is stored as a float. Numbers is
/// Coefficients or anything else with the four numbers a, b, c and z.
template <class Numbers> double evaluateDouble(FunctionKind kind, const Numbers &k, float sample)
{
    const double x = sample;
    switch (kind) {
    case FunctionKind::Parabola:
        return x * x * k.a + x * k.b + k.c;
    case FunctionKind::Linear:
        return k.b * x + k.c;
    case FunctionKind::Sine:
        return k.b * std::sin(x) + k.c;
    case FunctionKind::Cosine:
        return k.b * std::cos(x) + k.c;
    case FunctionKind::Hyperbola:
        return k.b / x + k.c;
    case FunctionKind::Power:
        // pow gives NaN for a negative x and a fractional z, which the range test refuses.
        return k.a * std::pow(x, k.z) + k.b * x + k.c;
    }
    return NAN;
}

// An overflow anywhere in the formulas above ends as an infinity or a NaN in y: nothing
// divides by a result that could have overflowed. So one test of y finds every
// calculation error of a sample.
inline bool isSingle(double y)
{
    return std::fabs(y) < kSingleOverflow;
}

/// y at a sample, worked out in double precision and stored as a float; empty on a
/// calculation error (overflow, invalid result, x^z undefined for x < 0).
inline std::optional<float> evaluate(FunctionKind kind, const Coefficients &k, float sample)
{
    return toSingle(evaluateDouble(kind, k, sample));
}

/// The geometry as the mapping uses it: scale and origin converted to single precision,
/// then everything held in doubles (the products with a float are exact).
struct PlotMapping {
    explicit PlotMapping(const PlotGeometry &g)
        : scale(static_cast<float>(g.scale)), originX(static_cast<float>(g.originX)),
          originY(static_cast<float>(g.originY)), low(g.low), high(g.high)
    {
    }
    double scale, originX, originY, low, high;

    /// Maps a point of the function to the screen and clamps it onto the plot area, Y first:
    /// a point outside is set on the nearest edge, or in the corner beyond two edges.
    ScreenPoint operator()(float x, float y) const
    {
        double X = scale * x + originX;
        double Y = originY - scale * y;
        clamp(Y);
        clamp(X);
        return {static_cast<float>(X), static_cast<float>(Y)};
    }

private:
    // "At most low becomes low, then at least high becomes high", written as selects that
    // compile to one max and one min.
    void clamp(double &v) const
    {
        v = v > low ? v : low;
        v = v < high ? v : high;
    }
};

inline ScreenPoint mapPoint(const PlotGeometry &g, float x, float y)
{
    return PlotMapping(g)(x, y);
}

/// Calls visit(x) for every sample of the sweep, in order.
template <class Visit> void forEachSample(Visit &&visit)
{
    for (float x = kSweepStart; x <= kSweepEnd; x = x + kSweepStep)
        visit(x);
}

enum class SweepOutcome { Complete, CalculationError };

/// One curve's sweep, read point by point: next() evaluates and maps the next sample, and
/// gives nothing once the sweep has ended, after the last sample or at the first calculation
/// error; outcome() then says which. The window sets the points as it reads them.
class Sweep {
public:
    Sweep(FunctionKind kind, const Coefficients &k, const PlotGeometry &g)
        : m_kind(kind), m_map(g), m_numbers{k.a, k.b, k.c, k.z}
    {
    }

    std::optional<ScreenPoint> next()
    {
        const float x = m_x;
        if (!(x <= kSweepEnd))
            return std::nullopt;
        const double y = evaluateDouble(m_kind, m_numbers, x);
        if (!isSingle(y)) {
            m_outcome = SweepOutcome::CalculationError;
            m_x = kEnded;
            return std::nullopt;
        }
        m_x = x + kSweepStep;
        return m_map(x, static_cast<float>(y));
    }

    /// Complete or CalculationError once next() has given nothing.
    SweepOutcome outcome() const { return m_outcome; }

private:
    // The numbers alone, without the texts, so that the sweep can live in registers.
    struct Numbers {
        double a, b, c, z;
    };
    FunctionKind m_kind;
    PlotMapping m_map;
    Numbers m_numbers;
    static constexpr float kEnded = kSweepEnd + 1; // past the end: no further sample
    float m_x = kSweepStart;
    SweepOutcome m_outcome = SweepOutcome::Complete;
};

} // namespace plotter
