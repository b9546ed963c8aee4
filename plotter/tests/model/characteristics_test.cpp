#include "model/characteristics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace plotter {
namespace {

struct ParabolaCase {
    double a, b, c;
    ZeroCount zeros;
    float zero1, zero2;
    bool upward;
    Parity parity;
    double vertexX, vertexY;
};

class Parabola : public testing::TestWithParam<ParabolaCase> {};

TEST_P(Parabola, WorksOutZerosVertexDirectionAndParity)
{
    const ParabolaCase &c = GetParam();
    const std::optional<ParabolaTraits> t = analyseParabola(c.a, c.b, c.c);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->zeroCount, c.zeros);
    if (c.zeros != ZeroCount::None) {
        EXPECT_EQ(t->zero1, c.zero1);
    }
    if (c.zeros == ZeroCount::Two) {
        EXPECT_EQ(t->zero2, c.zero2);
    }
    EXPECT_EQ(t->upward, c.upward);
    EXPECT_EQ(t->parity, c.parity);
    EXPECT_DOUBLE_EQ(t->vertexX, c.vertexX);
    EXPECT_DOUBLE_EQ(t->vertexY, c.vertexY);
}

const ParabolaCase kParabolaCases[] = {
    // The zero with +sqrt(D) first.
    {1, -2, -3, ZeroCount::Two, 3, -1, true, Parity::General, 1, -4},
    {2, 0, -8, ZeroCount::Two, 2, -2, true, Parity::Even, 0, -8},
    // Divided by 2a = -1, so the order turns round.
    {-0.5, 0, 2, ZeroCount::Two, -2, 2, false, Parity::Even, 0, 2},
    {1, 2, 1, ZeroCount::One, -1, 0, true, Parity::General, -1, 0},
    {1, 0, 1, ZeroCount::None, 0, 0, true, Parity::Even, 0, 1},
    // D = 1 - 4e-9 is stored as the float 1, so the first zero is 0, not about -1.
    {1e-9, 1, 1, ZeroCount::Two, 0.0f, -1e9f, true, Parity::General, -5e8, -2.5e8 + 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, Parabola, testing::ValuesIn(kParabolaCases));

TEST(ParabolaErrors, OverflowsAnywhereFailTheWholeText)
{
    const struct {
        const char *name;
        double a, b, c;
    } cases[] = {
        {"the discriminant beyond the float range", 1, 1e30, 1},
        {"b squared beyond the double range", 1, 1e200, 1},
        {"a zero beyond the float range", 1e-30, 1e10, 0},
        {"the vertex's y beyond the double range", 1e-300, 1e10, 0},
        {"2a beyond the double range", 1e308, 0, -1e-300},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(analyseParabola(c.a, c.b, c.c)) << c.name;
}

TEST(Line, ParityAndZero)
{
    const struct {
        double b, c;
        Parity parity;
        float zero;
    } cases[] = {
        {2, 0, Parity::Odd, 0},
        {2, 4, Parity::General, -2},
        {-0.5, 3, Parity::General, 6},
        {1e-20, 1, Parity::Even, -1e20f}, // b is lost beside c in y(2) and y(-2)
    };
    for (const auto &c : cases) {
        const std::optional<LineTraits> t = analyseLine(c.b, c.c);
        ASSERT_TRUE(t) << c.b << ' ' << c.c;
        EXPECT_EQ(t->parity, c.parity) << c.b << ' ' << c.c;
        ASSERT_TRUE(t->zero);
        EXPECT_EQ(*t->zero, c.zero) << c.b << ' ' << c.c;
    }
}

TEST(Line, ZeroBeyondTheFloatRangeKeepsTheParity)
{
    const std::optional<LineTraits> t = analyseLine(1e-30, 1e30);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parity, Parity::Even);
    EXPECT_FALSE(t->zero);
    EXPECT_FALSE(analyseLine(1e308, 1e308)) << "y(2) overflows";
}

TEST(Hyperbola, ParityAndZeroByC)
{
    const std::optional<HyperbolaTraits> odd = analyseHyperbola(3, 0);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->parity, Parity::Odd);
    EXPECT_FALSE(odd->zero);

    const std::optional<HyperbolaTraits> general = analyseHyperbola(1, 2);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->parity, Parity::General);
    EXPECT_EQ(general->zero, -0.5f);

    EXPECT_FALSE(analyseHyperbola(1e30, 1e-30)) << "the zero beyond the float range";
}

struct TextCase {
    double value;
    bool single;
    const char *separator;
    const char *expected;
};

class NumberText : public testing::TestWithParam<TextCase> {};

TEST_P(NumberText, WritesSignificantDigitsWithoutTrailingZeros)
{
    const TextCase &c = GetParam();
    const std::string text = c.single ? singleText(static_cast<float>(c.value), c.separator)
                                      : doubleText(c.value, c.separator);
    EXPECT_EQ(text, c.expected);
}

const TextCase kTextCases[] = {
    {3, true, ",", "3"},
    {-0.5, true, ",", "-0,5"},
    {-0.5, true, ".", "-0.5"},
    {0.1, true, ",", "0,1"}, // the float's 0.100000001 cut to 7 digits
    {1.0 / 3, true, ",", "0,3333333"},
    {1.0 / 3, false, ",", "0,333333333333333"},
    {1234567, true, ".", "1234567"},
    {12345678, true, ",", "1,234568E+07"},
    {123456789012345, false, ".", "123456789012345"},
    {1234567890123456, false, ",", "1,23456789012346E+15"},
    {-1e20, true, ".", "-1E+20"},
    {1e300, false, ".", "1E+300"},
    {0.0001, false, ",", "0,0001"},
    {2.5e-10, false, ",", "2,5E-10"},
    {-0.0, true, ".", "0"},
    {-0.0, false, ",", "0"},
    {-2.5e8 + 1, false, ",", "-249999999"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumberText, testing::ValuesIn(kTextCases));

} // namespace
} // namespace plotter
