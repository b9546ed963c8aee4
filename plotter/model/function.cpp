#include "model/function.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace plotter {

std::optional<FunctionKind> kindAt(int32_t position)
{
    if (position < 0 || position >= kKindCount)
        return std::nullopt;
    return static_cast<FunctionKind>(position);
}

bool usesField(FunctionKind kind, Field field)
{
    switch (field) {
    case Field::A:
        return kind == FunctionKind::Parabola || kind == FunctionKind::Power;
    case Field::B:
    case Field::C:
        return true;
    case Field::Z:
        return kind == FunctionKind::Power;
    }
    return false;
}

std::optional<FieldVisibility> visibilityAt(int32_t position)
{
    const std::optional<FunctionKind> kind = kindAt(position);
    if (!kind)
        return std::nullopt;
    return FieldVisibility{usesField(*kind, Field::A), usesField(*kind, Field::B),
                           usesField(*kind, Field::C), usesField(*kind, Field::Z)};
}

const std::string &FieldTexts::of(Field field) const
{
    switch (field) {
    case Field::A:
        return a;
    case Field::B:
        return b;
    case Field::C:
        return c;
    case Field::Z:
        break;
    }
    return z;
}

namespace {

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Saturates so that an exponent of any length cannot overflow the counter.
constexpr long kExponentCap = 100000000;

} // namespace

std::optional<double> readNumber(std::string_view text, std::string_view decimalSeparator)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    // Rebuilt in the form std::from_chars reads: '.' as the separator, no leading '+'.
    std::string plain;
    plain.reserve(text.size());
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        if (negative)
            plain.push_back('-');
        ++i;
    }
    plain.push_back('0'); // so that ".5" and "5." read as well as "0.5"

    // The decimal magnitude, kept to tell an overflow from an underflow below.
    long intDigits = 0;     // digits before the separator, leading zeros skipped
    long fractionZeros = 0; // zeros after the separator before the first other digit
    bool nonZeroSeen = false;
    bool digitSeen = false;
    while (i < text.size() && isDigit(text[i])) {
        if (text[i] != '0')
            nonZeroSeen = true;
        if (nonZeroSeen && intDigits < kExponentCap)
            ++intDigits;
        plain.push_back(text[i]);
        digitSeen = true;
        ++i;
    }
    if (!decimalSeparator.empty() && text.substr(i).starts_with(decimalSeparator)) {
        i += decimalSeparator.size();
        plain.push_back('.');
        while (i < text.size() && isDigit(text[i])) {
            if (text[i] != '0')
                nonZeroSeen = true;
            else if (!nonZeroSeen && fractionZeros < kExponentCap)
                ++fractionZeros;
            plain.push_back(text[i]);
            digitSeen = true;
            ++i;
        }
    }
    if (!digitSeen)
        return std::nullopt;

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            plain.push_back(text[i]);
            ++i;
        }
        bool exponentDigit = false;
        while (i < text.size() && isDigit(text[i])) {
            exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
            plain.push_back(text[i]);
            exponentDigit = true;
            ++i;
        }
        if (!exponentDigit)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    if (!nonZeroSeen)
        return negative ? -0.0 : 0.0;

    double value = 0;
    const std::from_chars_result result =
        std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const long magnitude =
            intDigits > 0 ? intDigits - 1 + exponent : exponent - fractionZeros - 1;
        if (magnitude > 0)
            return std::nullopt; // too large for a double
        return negative ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

std::optional<Field> leadingField(FunctionKind kind)
{
    switch (kind) {
    case FunctionKind::Parabola:
        return Field::A;
    case FunctionKind::Linear:
    case FunctionKind::Sine:
    case FunctionKind::Cosine:
    case FunctionKind::Hyperbola:
        return Field::B;
    case FunctionKind::Power:
        break;
    }
    return std::nullopt;
}

constexpr Field kAllFields[] = {Field::A, Field::B, Field::C, Field::Z};

} // namespace

CheckOutcome CheckInput(FunctionKind kind, const FieldTexts &texts,
                        std::string_view decimalSeparator)
{
    for (Field field : kAllFields) {
        if (usesField(kind, field) && texts.of(field).empty())
            return CheckOutcome::MissingValue;
    }
    const std::optional<Field> leading = leadingField(kind);
    if (!leading)
        return CheckOutcome::Accepted;
    const std::optional<double> value = readNumber(texts.of(*leading), decimalSeparator);
    if (!value)
        return CheckOutcome::BadData;
    if (*value == 0)
        return CheckOutcome::ZeroLeading;
    return CheckOutcome::Accepted;
}

RefusalAction refusalAction(FunctionKind kind, CheckOutcome outcome)
{
    if (outcome != CheckOutcome::ZeroLeading)
        return {};
    const bool focus = kind == FunctionKind::Sine || kind == FunctionKind::Cosine ||
                       kind == FunctionKind::Hyperbola;
    return {leadingField(kind), focus};
}

std::optional<Coefficients> readCoefficients(FunctionKind kind, const FieldTexts &texts,
                                             std::string_view decimalSeparator)
{
    Coefficients coefficients;
    coefficients.texts = texts;
    double *numbers[] = {&coefficients.a, &coefficients.b, &coefficients.c, &coefficients.z};
    for (Field field : kAllFields) {
        if (!usesField(kind, field))
            continue;
        const std::optional<double> value = readNumber(texts.of(field), decimalSeparator);
        if (!value)
            return std::nullopt;
        *numbers[static_cast<int>(field)] = *value;
    }
    return coefficients;
}

} // namespace plotter
