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
    if (!(std::fabs(value) < kSingleOverflow))
        return std::nullopt;
    return static_cast<float>(value);
}

/// y at a sample, worked out in double precision and stored as a float; empty on a
/// calculation error (overflow, invalid result, x^z undefined for x < 0).
inline std::optional<float> evaluate(FunctionKind kind, const Coefficients &k, float sample)
{
    const double x = sample;
    double y = 0;
    switch (kind) {
    case FunctionKind::Parabola:
        y = x * x * k.a + x * k.b + k.c;
        break;
    case FunctionKind::Linear:
        y = k.b * x + k.c;
        break;
    case FunctionKind::Sine:
        y = k.b * std::sin(x) + k.c;
        break;
    case FunctionKind::Cosine:
        y = k.b * std::cos(x) + k.c;
        break;
    case FunctionKind::Hyperbola:
        y = k.b / x + k.c;
        break;
    case FunctionKind::Power:
        // pow gives NaN for a negative x and a fractional z, which the range test refuses.
        y = k.a * std::pow(x, k.z) + k.b * x + k.c;
        break;
    }
    // An overflow anywhere above ends as an infinity or a NaN here: nothing divides by a
    // result that could have overflowed.
    return toSingle(y);
}

/// Maps a point of the function to the screen and clamps it onto the plot area, Y first.
inline ScreenPoint mapPoint(const PlotGeometry &g, float x, float y)
{
    const double scale = static_cast<float>(g.scale);
    double X = scale * x + static_cast<double>(static_cast<float>(g.originX));
    double Y = static_cast<double>(static_cast<float>(g.originY)) - scale * y;
    const auto clamp = [&g](double &v) {
        if (v <= g.low)
            v = g.low;
        if (v >= g.high)
            v = g.high;
    };
    clamp(Y);
    clamp(X);
    return {static_cast<float>(X), static_cast<float>(Y)};
}

/// Calls visit(x) for every sample of the sweep, in order.
template <class Visit> void forEachSample(Visit &&visit)
{
    for (float x = kSweepStart; x <= kSweepEnd; x = x + kSweepStep)
        visit(x);
}

enum class SweepOutcome { Complete, CalculationError };

/// Evaluates, maps and sets every sample; stops at the first calculation error, leaving the
/// points already set.
template <class SetPoint>
SweepOutcome sweep(FunctionKind kind, const Coefficients &k, const PlotGeometry &g,
                   SetPoint &&setPoint)
{
    for (float x = kSweepStart; x <= kSweepEnd; x = x + kSweepStep) {
        const std::optional<float> y = evaluate(kind, k, x);
        if (!y)
            return SweepOutcome::CalculationError;
        setPoint(mapPoint(g, x, *y));
    }
    return SweepOutcome::Complete;
}

} // namespace plotter
