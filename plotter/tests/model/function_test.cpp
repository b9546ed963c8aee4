#include "model/function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace plotter {
namespace {

TEST(FunctionKind, ListPositionsNameTheSixKindsAndNothingElse)
{
    EXPECT_FALSE(kindAt(kNoSelection));
    EXPECT_FALSE(kindAt(kKindCount));
    EXPECT_EQ(kindAt(0), FunctionKind::Parabola);
    EXPECT_EQ(kindAt(1), FunctionKind::Linear);
    EXPECT_EQ(kindAt(2), FunctionKind::Sine);
    EXPECT_EQ(kindAt(3), FunctionKind::Cosine);
    EXPECT_EQ(kindAt(4), FunctionKind::Hyperbola);
    EXPECT_EQ(kindAt(5), FunctionKind::Power);
}

TEST(FunctionKind, VisibilityFollowsTheSelectedPosition)
{
    EXPECT_FALSE(visibilityAt(kNoSelection)) << "no selection leaves the fields as they are";
    EXPECT_EQ(visibilityAt(0), (FieldVisibility{true, true, true, false}));
    for (int32_t position = 1; position <= 4; ++position)
        EXPECT_EQ(visibilityAt(position), (FieldVisibility{false, true, true, false})) << position;
    EXPECT_EQ(visibilityAt(5), (FieldVisibility{true, true, true, true}));
}

struct ReadCase {
    std::string text;
    const char *separator;
    std::optional<double> expected;
};

class ReadNumber : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumber, ReadsByTheLocaleSeparator)
{
    const ReadCase &c = GetParam();
    const std::optional<double> value = readNumber(c.text, c.separator);
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (value) {
        EXPECT_EQ(*value, *c.expected) << '"' << c.text << '"';
        EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected)) << '"' << c.text << '"';
    }
}

const ReadCase kReadCases[] = {
    {"1,5", ",", 1.5},
    {"1.5", ".", 1.5},
    {"1.5", ",", std::nullopt}, // the other locale's separator
    {"1,5", ".", std::nullopt},
    {"  -2,5e3  ", ",", -2500.0},
    {"\t+3\t", ".", 3.0},
    {"1E-2", ".", 0.01},
    {"7e+2", ",", 700.0},
    {",5", ",", 0.5},
    {"5,", ",", 5.0},
    {"0,0", ",", 0.0},
    {"-0", ".", -0.0},
    {"1e308", ".", 1e308},
    {"1e400", ".", std::nullopt}, // too large for a double
    {"-1e400", ",", std::nullopt},
    {"1e-400", ".", 0.0}, // too small: zero
    {"-1e-400", ".", -0.0},
    {"4.9e-324", ".", 4.9e-324}, // the smallest subnormal still reads
    {"", ".", std::nullopt},
    {"   ", ".", std::nullopt}, // blanks only
    {",", ",", std::nullopt},
    {"-", ".", std::nullopt},
    {"+-1", ".", std::nullopt},
    {"1e", ".", std::nullopt},
    {"1e+", ".", std::nullopt},
    {"e5", ".", std::nullopt},
    {"1,5,5", ",", std::nullopt},
    {"1 000", ".", std::nullopt}, // no thousands separators
    {"1 5", ".", std::nullopt},
    {"inf", ".", std::nullopt},
    {"nan", ".", std::nullopt},
    {"0x10", ".", std::nullopt},
    {"12abc", ".", std::nullopt},
    {"1e99999999999999999999", ".", std::nullopt},
    {"1e-99999999999999999999", ".", 0.0},
    {std::string(10000, '9'), ".", std::nullopt},
    {"0," + std::string(9997, '0') + "1", ",", 0.0},
    {std::string(4999, ' ') + "2" + std::string(5000, ' '), ".", 2.0},
    {"3" + std::string(9999, '0') + "e-9999", ".", 3.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadNumber, testing::ValuesIn(kReadCases));

TEST(ReadNumberSeparator, TakesASeparatorOfSeveralBytes)
{
    const std::string arabic = "\u066b";
    EXPECT_EQ(readNumber("2" + arabic + "5", arabic), 2.5);
    EXPECT_FALSE(readNumber("2.5", arabic));
}

struct CheckCase {
    FunctionKind kind;
    FieldTexts texts;
    const char *separator;
    CheckOutcome expected;
};

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, GiveTheOutcomeOfTheFirstFailingCheck)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(CheckInput(c.kind, c.texts, c.separator), c.expected);
}

using K = FunctionKind;
using O = CheckOutcome;

const CheckCase kCheckCases[] = {
    {K::Parabola, {"", "1", "1", ""}, ".", O::MissingValue},
    {K::Parabola, {"1", "1", "", ""}, ".", O::MissingValue},
    {K::Parabola, {"", "", "", ""}, ".", O::MissingValue},
    {K::Parabola, {"x", "", "1", ""}, ".", O::MissingValue}, // presence before reading
    {K::Parabola, {"0", "1", "1", ""}, ".", O::ZeroLeading},
    {K::Parabola, {"0,0", "1", "1", ""}, ",", O::ZeroLeading},
    {K::Parabola, {"0.0", "1", "1", ""}, ".", O::ZeroLeading},
    {K::Parabola, {"-0e5", "1", "1", ""}, ".", O::ZeroLeading},
    {K::Parabola, {"1e-400", "1", "1", ""}, ".", O::ZeroLeading},
    {K::Parabola, {"0.0", "1", "1", ""}, ",", O::BadData}, // the other separator
    {K::Parabola, {"abc", "1", "1", ""}, ".", O::BadData},
    {K::Parabola, {"   ", "1", "1", ""}, ".", O::BadData},    // blanks pass the presence check
    {K::Parabola, {"1", "abc", "abc", ""}, ".", O::Accepted}, // b and c are read by the sweep
    {K::Linear, {"", "2", "4", ""}, ".", O::Accepted},        // a is not used
    {K::Linear, {"junk", "0", "4", "junk"}, ".", O::ZeroLeading},
    {K::Linear, {"", "2", "", ""}, ".", O::MissingValue},
    {K::Sine, {"", "0", "1", ""}, ".", O::ZeroLeading},
    {K::Cosine, {"", "0,000", "1", ""}, ",", O::ZeroLeading},
    {K::Cosine, {"", "1e", "1", ""}, ".", O::BadData},
    {K::Hyperbola, {"", "0", "0", ""}, ".", O::ZeroLeading},
    {K::Hyperbola, {"", "1", "0", ""}, ".", O::Accepted},
    {K::Power, {"0", "0", "0", "2"}, ".", O::Accepted}, // no leading test for the power
    {K::Power, {"1", "1", "1", ""}, ".", O::MissingValue},
    {K::Power, {"", "1", "1", "1"}, ".", O::MissingValue},
    {K::Power, {"x", "y", "z", "w"}, ".", O::Accepted},
};

INSTANTIATE_TEST_SUITE_P(Cases, Checks, testing::ValuesIn(kCheckCases));

TEST(RefusalAction, EmptiesTheLeadingFieldAndFocusesOnlyForTrigAndHyperbola)
{
    const struct {
        FunctionKind kind;
        std::optional<Field> clear;
        bool focus;
    } cases[] = {
        {K::Parabola, Field::A, false}, {K::Linear, Field::B, false},
        {K::Sine, Field::B, true},      {K::Cosine, Field::B, true},
        {K::Hyperbola, Field::B, true}, {K::Power, std::nullopt, false},
    };
    for (const auto &c : cases) {
        const RefusalAction action = refusalAction(c.kind, O::ZeroLeading);
        EXPECT_EQ(action.clear, c.clear) << static_cast<int>(c.kind);
        EXPECT_EQ(action.focusCleared, c.focus) << static_cast<int>(c.kind);
        for (O other : {O::MissingValue, O::BadData, O::Accepted}) {
            const RefusalAction none = refusalAction(c.kind, other);
            EXPECT_FALSE(none.clear);
            EXPECT_FALSE(none.focusCleared);
        }
    }
}

TEST(ReadCoefficients, ReadsTheFieldsOfTheKindOnly)
{
    const FieldTexts texts{"junk", "2,5", "-1", "junk"};
    const std::optional<Coefficients> linear = readCoefficients(K::Linear, texts, ",");
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->b, 2.5);
    EXPECT_EQ(linear->c, -1.0);
    EXPECT_EQ(linear->texts.c, "-1");
    EXPECT_FALSE(readCoefficients(K::Parabola, texts, ",")) << "a does not read";
    EXPECT_FALSE(readCoefficients(K::Linear, texts, ".")) << "the other separator";

    const std::optional<Coefficients> power =
        readCoefficients(K::Power, {"1e2", "0", "3", "0.5"}, ".");
    ASSERT_TRUE(power);
    EXPECT_EQ(power->a, 100.0);
    EXPECT_EQ(power->z, 0.5);
}

} // namespace
} // namespace plotter
