#include "model/characteristics.h"

#include "model/plot.h"

#include <charconv>
#include <cmath>

namespace plotter {
namespace {

// Double arithmetic that notes an overflow, an invalid result or a division by zero, as
// the original run time raised them; later steps go on and the caller asks ok() at the end.
class Checked {
public:
    double add(double x, double y) { return check(x + y); }
    double sub(double x, double y) { return check(x - y); }
    double mul(double x, double y) { return check(x * y); }
    double div(double x, double y)
    {
        if (y == 0)
            m_ok = false;
        return check(x / y);
    }
    double sqrt(double x)
    {
        if (x < 0)
            m_ok = false;
        return check(std::sqrt(x));
    }
    float single(double x)
    {
        const std::optional<float> value = toSingle(x);
        if (!value)
            m_ok = false;
        return value.value_or(0.0f);
    }
    bool ok() const { return m_ok; }

private:
    double check(double value)
    {
        if (!std::isfinite(value))
            m_ok = false;
        return value;
    }
    bool m_ok = true;
};

} // namespace

std::optional<ParabolaTraits> analyseParabola(double a, double b, double c)
{
    Checked k;
    ParabolaTraits t;
    const float d = k.single(k.sub(k.mul(b, b), k.mul(c, k.mul(a, 4))));
    if (d > 0) {
        t.zeroCount = ZeroCount::Two;
        const double root = k.sqrt(d);
        t.zero1 = k.single(k.div(k.add(-b, root), k.mul(2, a)));
        t.zero2 = k.single(k.div(k.sub(-b, root), k.mul(2, a)));
    } else if (d == 0) {
        t.zeroCount = ZeroCount::One;
        t.zero1 = k.single(k.div(-b, k.mul(2, a)));
    }
    t.upward = a > 0;
    const double y2 = k.add(k.add(k.mul(4, a), k.mul(2, b)), c);
    const double yMinus2 = k.add(k.sub(k.mul(4, a), k.mul(2, b)), c);
    t.parity = y2 == yMinus2 ? Parity::Even : Parity::General;
    t.vertexX = k.div(-b, k.add(a, a));
    t.vertexY = k.add(k.add(k.mul(k.mul(t.vertexX, t.vertexX), a), k.mul(t.vertexX, b)), c);
    if (!k.ok())
        return std::nullopt;
    return t;
}

std::optional<LineTraits> analyseLine(double b, double c)
{
    Checked k;
    LineTraits t;
    const double y2 = k.add(k.mul(2, b), c);
    const double yMinus2 = k.add(k.mul(-b, 2), c);
    if (yMinus2 == y2)
        t.parity = Parity::Even;
    else if (yMinus2 == -y2)
        t.parity = Parity::Odd;
    if (!k.ok())
        return std::nullopt;
    const float zero = k.single(k.div(-c, b));
    if (k.ok())
        t.zero = zero;
    return t;
}

std::optional<HyperbolaTraits> analyseHyperbola(double b, double c)
{
    HyperbolaTraits t;
    if (c == 0) {
        t.parity = Parity::Odd;
        return t;
    }
    Checked k;
    const float zero = k.single(k.div(-b, c));
    if (!k.ok())
        return std::nullopt;
    t.zero = zero;
    return t;
}

namespace {

template <class Real>
std::string numberText(Real value, int precision, std::string_view decimalSeparator)
{
    if (value == 0)
        return "0";
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text;
    for (const char *p = buffer; p != result.ptr; ++p) {
        if (*p == '.')
            text += decimalSeparator;
        else if (*p == 'e')
            text += 'E';
        else
            text += *p;
    }
    return text;
}

} // namespace

std::string singleText(float value, std::string_view decimalSeparator)
{
    return numberText(value, 7, decimalSeparator);
}

std::string doubleText(double value, std::string_view decimalSeparator)
{
    return numberText(value, 15, decimalSeparator);
}

} // namespace plotter
