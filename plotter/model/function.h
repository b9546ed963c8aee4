#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plotter {

/// The six functions, numbered by their position in the function list.
enum class FunctionKind : int32_t {
    Parabola = 0,  // y = a*x^2 + b*x + c
    Linear = 1,    // y = b*x + c
    Sine = 2,      // y = b*sin(x) + c
    Cosine = 3,    // y = b*cos(x) + c
    Hyperbola = 4, // y = b/x + c
    Power = 5,     // y = a*x^z + b*x + c
};

inline constexpr int32_t kKindCount = 6;
/// The list's position when nothing is selected.
inline constexpr int32_t kNoSelection = -1;

/// The kind at a list position; empty for no selection or a position outside the list.
std::optional<FunctionKind> kindAt(int32_t position);

enum class Field { A, B, C, Z };

bool usesField(FunctionKind kind, Field field);

/// Which coefficient fields (with their captions) are shown.
struct FieldVisibility {
    bool a = false;
    bool b = false;
    bool c = false;
    bool z = false;
    bool operator==(const FieldVisibility &) const = default;
};

/// The visibility for a list position; empty when nothing is selected, which leaves the
/// fields as they are.
std::optional<FieldVisibility> visibilityAt(int32_t position);

/// The coefficient texts as typed (UTF-8).
struct FieldTexts {
    std::string a;
    std::string b;
    std::string c;
    std::string z;

    const std::string &of(Field field) const;
};

/// What a build takes from the fields of its kind: the texts as typed and the numbers read
/// from them. The numbers of fields the kind does not use stay 0.
struct Coefficients {
    FieldTexts texts;
    double a = 0;
    double b = 0;
    double c = 0;
    double z = 0;
};

/// Reads a coefficient: blanks around, an optional sign, digits with the given decimal
/// separator, an optional exponent ("e" or "E", optional sign, digits). Nothing else is
/// accepted: no thousands separators, no "inf" or "nan", not the other separator. A number
/// too large for a double fails; one too small for it reads as zero.
std::optional<double> readNumber(std::string_view text, std::string_view decimalSeparator);

enum class CheckOutcome {
    MissingValue, // a field the kind uses is empty
    ZeroLeading,  // the leading coefficient reads as zero
    BadData,      // the leading coefficient does not read
    Accepted,
};

/// The checks made before anything is drawn. Only the leading coefficient is read here
/// (a for the parabola, b for the kinds 1 to 4, none for the power function); the other
/// texts are read by the sweep.
CheckOutcome CheckInput(FunctionKind kind, const FieldTexts &texts,
                        std::string_view decimalSeparator);

/// What a refusal does to the fields besides its message.
struct RefusalAction {
    std::optional<Field> clear; // the field emptied
    bool focusCleared = false;  // the input focus then goes into that field
};

RefusalAction refusalAction(FunctionKind kind, CheckOutcome outcome);

/// Reads every coefficient the kind uses; empty when one of them does not read.
std::optional<Coefficients> readCoefficients(FunctionKind kind, const FieldTexts &texts,
                                             std::string_view decimalSeparator);

} // namespace plotter
