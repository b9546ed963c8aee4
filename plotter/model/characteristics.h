#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plotter {

enum class Parity { Even, Odd, General };
enum class ZeroCount { None, One, Two };

/// The parabola's figures; the zeros are stored as floats, the vertex kept in doubles.
struct ParabolaTraits {
    ZeroCount zeroCount = ZeroCount::None;
    float zero1 = 0; // (-b + sqrt D) / 2a, or the one zero
    float zero2 = 0; // (-b - sqrt D) / 2a
    bool upward = false;
    Parity parity = Parity::General; // only Even or General
    double vertexX = 0;
    double vertexY = 0;
};

/// Empty on a calculation error (overflow, a figure beyond the float range); a is not 0.
std::optional<ParabolaTraits> analyseParabola(double a, double b, double c);

struct LineTraits {
    Parity parity = Parity::General;
    /// -c / b stored as a float; empty when that overflows, which fails the build after the
    /// lines before the zero are already shown.
    std::optional<float> zero;
};

/// Empty on a calculation error in the parity test; b is not 0.
std::optional<LineTraits> analyseLine(double b, double c);

struct HyperbolaTraits {
    Parity parity = Parity::General; // Odd for c = 0, else General
    std::optional<float> zero;       // -b / c, none for c = 0
};

/// Empty on a calculation error (the zero beyond the float range).
std::optional<HyperbolaTraits> analyseHyperbola(double b, double c);

/// A float as the characteristics write it: at most 7 significant digits, no trailing
/// zeros, the given decimal separator, exponent form ("1,5E+07") when the integer part
/// needs more digits or the value is below 0.0001; a zero is "0" whatever its sign.
std::string singleText(float value, std::string_view decimalSeparator);

/// The same for a double, with at most 15 significant digits.
std::string doubleText(double value, std::string_view decimalSeparator);

} // namespace plotter
