// Coefficient texts from the fuzzer through the checks, the reading, the characteristics and
// the number texts. A text that reads is finite; a number written reads back close to itself.
#include "model/characteristics.h"
#include "model/function.h"
#include "model/plot.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace plotter;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The written text reads back within the digits it keeps.
void roundTrip(double value, const std::string &text, std::string_view separator, double digits)
{
    const std::optional<double> back = readNumber(text, separator);
    require(back.has_value());
    require(std::fabs(*back - value) <= std::fabs(value) * digits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the kind and the separator; the rest is split into four fields at
    // the byte 0x01.
    const auto kind = static_cast<FunctionKind>(data[0] % kKindCount);
    const std::string_view separator = data[0] & 0x80 ? "," : ".";
    const std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    FieldTexts texts;
    std::string *fields[] = {&texts.a, &texts.b, &texts.c, &texts.z};
    size_t field = 0;
    for (const char ch : rest) {
        if (ch == '\x01' && field < 3)
            ++field;
        else
            fields[field]->push_back(ch);
    }

    for (const std::string *text : fields) {
        const std::optional<double> value = readNumber(*text, separator);
        if (value) {
            require(std::isfinite(*value));
            roundTrip(*value, doubleText(*value, separator), separator, 1e-14);
            if (const std::optional<float> single = toSingle(*value))
                roundTrip(*single, singleText(*single, separator), separator, 1e-6);
        }
    }

    const CheckOutcome outcome = CheckInput(kind, texts, separator);
    const std::optional<Coefficients> k = readCoefficients(kind, texts, separator);
    if (outcome == CheckOutcome::Accepted && k) {
        Sweep sweep(kind, *k, PlotGeometry{232, 3600, 3600, 120, 7080});
        while (const std::optional<ScreenPoint> p = sweep.next())
            require(p->X >= 120 && p->X <= 7080 && p->Y >= 120 && p->Y <= 7080);
        if (kind == FunctionKind::Parabola)
            analyseParabola(k->a, k->b, k->c);
        else if (kind == FunctionKind::Linear)
            analyseLine(k->b, k->c);
        else if (kind == FunctionKind::Hyperbola)
            analyseHyperbola(k->b, k->c);
    }
    return 0;
}
