// Coefficients meant to break the plotter: huge and tiny numbers, words for infinity, the other
// locale's separator, texts of 10,000 characters. The answer is always one of the messages of
// the checks or a plot, never a crash or a hang.
#include "formfixture.h"

#include "ui/texts.h"

#include <QSet>

namespace plotter {
namespace {

enum class Answer {
    Plot,        // no message; curve and characteristics
    PlotThenBad, // a curve (or part of one), then the bad-data message
    Bad,         // the bad-data message and nothing drawn
    Missing,     // "Один из параметров не введен"
    ZeroA,       // "a не может равняться нулю"
    ZeroB,       // the b message
};

const QString kLongOne = QStringLiteral("1.") + QString(9998, QLatin1Char('0'));

struct HostileCase {
    const char *name;
    const char *separator;
    int position;
    const char *field;
    QString text;
    Answer answer;
};

class Hostile : public FormFixture, public testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override { open(QString::fromUtf8(GetParam().separator)); }
};

TEST_P(Hostile, AnswersWithAMessageOrAPlot)
{
    const HostileCase &h = GetParam();
    QString texts[4] = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                        QStringLiteral("2")};
    const int which = QByteArrayView("abcz").indexOf(h.field[0]);
    texts[which] = h.text;
    build(h.position, texts[0], texts[1], texts[2], texts[3]);

    const int points = blackPoints();
    switch (h.answer) {
    case Answer::Plot:
        EXPECT_TRUE(desk.boxes.isEmpty());
        EXPECT_GT(points, 0);
        EXPECT_FALSE(form->xarText().isEmpty());
        break;
    case Answer::PlotThenBad:
    case Answer::Bad:
        ASSERT_EQ(desk.boxes.size(), 1);
        EXPECT_EQ(desk.boxes[0].title, texts::kBadDataTitle);
        EXPECT_EQ(desk.boxes[0].text, texts::kBadData);
        EXPECT_EQ(points > 0, h.answer == Answer::PlotThenBad) << points << " points";
        break;
    case Answer::Missing:
    case Answer::ZeroA:
    case Answer::ZeroB:
        ASSERT_EQ(desk.boxes.size(), 1);
        EXPECT_EQ(desk.boxes[0].title, texts::kCalcErrorTitle);
        EXPECT_EQ(desk.boxes[0].text, h.answer == Answer::Missing ? texts::kMissingValue
                                      : h.answer == Answer::ZeroA ? texts::kZeroA
                                                                  : texts::kZeroB);
        EXPECT_EQ(points, 0);
        break;
    }
}

using A = Answer;

const HostileCase kHostile[] = {
    {"ParabolaInf", ".", 0, "a", QStringLiteral("inf"), A::Bad},
    {"ParabolaNan", ".", 0, "a", QStringLiteral("nan"), A::Bad},
    {"ParabolaInfinity", ".", 0, "b", QStringLiteral("-Infinity"), A::Bad},
    {"ParabolaHugeA", ".", 0, "a", QStringLiteral("1e308"), A::Bad},
    {"ParabolaBeyondDouble", ".", 0, "a", QStringLiteral("1e309"), A::Bad},
    {"ParabolaHugeB", ".", 0, "b", QStringLiteral("1e308"), A::Bad},
    {"ParabolaHugeC", ".", 0, "c", QStringLiteral("1e308"), A::Bad},
    // The curve fits, the discriminant does not.
    {"ParabolaLargeC", ".", 0, "c", QStringLiteral("-1e38"), A::PlotThenBad},
    // 2a is so small that the second zero is infinite.
    {"ParabolaTinyA", ".", 0, "a", QStringLiteral("1e-308"), A::PlotThenBad},
    {"ParabolaSubnormalA", ".", 0, "a", QStringLiteral("4.9e-324"), A::PlotThenBad},
    {"ParabolaUnderflowA", ".", 0, "a", QStringLiteral("1e-400"), A::ZeroA},
    {"ParabolaCommaInDotLocale", ".", 0, "a", QStringLiteral("1,5"), A::Bad},
    {"ParabolaDotInCommaLocale", ",", 0, "a", QStringLiteral("1.5"), A::Bad},
    {"ParabolaCommaInCommaLocale", ",", 0, "a", QStringLiteral("1,5"), A::Plot},
    {"ParabolaOtherSeparatorInB", ",", 0, "b", QStringLiteral("0.5"), A::Bad},
    {"ParabolaThousands", ".", 0, "b", QStringLiteral("1 000"), A::Bad},
    {"ParabolaArabicDigits", ".", 0, "a", QStringLiteral("١٢"), A::Bad},
    {"ParabolaFullWidthDigits", ".", 0, "a", QStringLiteral("１２"), A::Bad},
    {"ParabolaNoBreakSpace", ".", 0, "a", QStringLiteral("2\u00a0"), A::Bad},
    {"ParabolaHexFloat", ".", 0, "a", QStringLiteral("0x1p3"), A::Bad},
    {"ParabolaLongNines", ".", 0, "a", QString(10000, QLatin1Char('9')), A::Bad},
    {"ParabolaLongZero", ".", 0, "a", QStringLiteral("0.") + QString(9998, QLatin1Char('0')),
     A::ZeroA},
    {"ParabolaLongBlanks", ".", 0, "b", QString(10000, QLatin1Char(' ')), A::Bad},
    {"ParabolaLongLetters", ".", 0, "c", QString(10000, QLatin1Char('a')), A::Bad},
    {"ParabolaLongCyrillic", ".", 0, "c", QString(10000, QChar(0x0441)), A::Bad},
    {"ParabolaLongOne", ".", 0, "c", kLongOne, A::Plot},
    {"ParabolaHugeExponent", ".", 0, "a", QStringLiteral("1e+99999999999999999999"), A::Bad},
    {"LinearTinyB", ".", 1, "b", QStringLiteral("1e-320"), A::PlotThenBad},
    {"LinearMinusZero", ".", 1, "b", QStringLiteral("-0"), A::ZeroB},
    {"LinearMaxDouble", ".", 1, "b", QStringLiteral("1.7976931348623157e308"), A::Bad},
    {"LinearNearMaxFloatC", ".", 1, "c", QStringLiteral("3.4e38"), A::Plot},
    {"SineNearTheFloatRange", ".", 2, "b", QStringLiteral("3.4e38"), A::Plot},
    {"SineBeyondTheFloatRange", ".", 2, "b", QStringLiteral("3.5e38"), A::PlotThenBad},
    {"CosineTinyB", ",", 3, "b", QStringLiteral("1e-320"), A::Plot},
    {"HyperbolaLargeB", ".", 4, "b", QStringLiteral("1e36"), A::PlotThenBad},
    {"HyperbolaHugeB", ".", 4, "b", QStringLiteral("1e300"), A::Bad},
    {"HyperbolaZeroBeyondFloat", ".", 4, "c", QStringLiteral("1e-39"), A::PlotThenBad},
    {"PowerHugeZ", ".", 5, "z", QStringLiteral("1e308"), A::Bad},
    // 0 for |x| > 1, infinite for |x| < 1.
    {"PowerHugeNegativeZ", ".", 5, "z", QStringLiteral("-1e308"), A::PlotThenBad},
    {"PowerNanZ", ".", 5, "z", QStringLiteral("nan"), A::Bad},
    {"PowerInfA", ".", 5, "a", QStringLiteral("inf"), A::Bad},
    {"PowerFractionalZ", ",", 5, "z", QStringLiteral("0,5"), A::Bad},
    {"PowerLongWholeZ", ".", 5, "z", QStringLiteral("2.") + QString(9998, QLatin1Char('0')),
     A::Plot},
    {"PowerBlankZ", ".", 5, "z", QStringLiteral(" "), A::Bad},
    {"PowerEmptyZ", ".", 5, "z", QString(), A::Missing},
};

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FormFixture, LongTypedCIsQuotedWhole)
{
    build(0, QStringLiteral("1"), QStringLiteral("0"), kLongOne);
    ASSERT_TRUE(desk.boxes.isEmpty());
    EXPECT_TRUE(form->xarText().contains(QStringLiteral("(0;") + kLongOne + QStringLiteral(")")));
}

// Every hostile text in every field of every kind, with both separators: whatever happens,
// one message of the checks at most, or characteristics, and no field changes but the one a
// refusal empties.
TEST_F(FormFixture, EveryHostileTextInEveryFieldGetsAnAnswer)
{
    QSet<QString> texts;
    for (const HostileCase &h : kHostile)
        texts.insert(h.text);
    const QSet<QPair<QString, QString>> allowed = {
        {texts::kCalcErrorTitle, texts::kMissingValue},
        {texts::kCalcErrorTitle, texts::kZeroA},
        {texts::kCalcErrorTitle, texts::kZeroB},
        {texts::kBadDataTitle, texts::kBadData},
    };
    const char *const fields[] = {"a", "b", "c", "z"};
    int tried = 0;
    for (const char *separator : {".", ","}) {
        open(QString::fromUtf8(separator));
        for (int position = 0; position < 6; ++position) {
            const FieldVisibility shown = *visibilityAt(position);
            const bool used[] = {shown.a, shown.b, shown.c, shown.z};
            for (int f = 0; f < 4; ++f) {
                if (!used[f])
                    continue;
                for (const QString &text : texts) {
                    form->Command2Click();
                    desk.clear();
                    QString values[4] = {QStringLiteral("3"), QStringLiteral("-2"),
                                         QStringLiteral("1"), QStringLiteral("4")};
                    values[f] = text;
                    build(position, values[0], values[1], values[2], values[3]);
                    ++tried;
                    const std::string where = std::string(separator) + " kind " +
                                              std::to_string(position) + " field " + fields[f];
                    ASSERT_LE(desk.boxes.size(), 1) << where;
                    if (desk.boxes.isEmpty()) {
                        ASSERT_FALSE(form->xarText().isEmpty()) << where;
                    } else {
                        ASSERT_TRUE(allowed.contains({desk.boxes[0].title, desk.boxes[0].text}))
                            << where;
                    }
                    for (int g = 0; g < 4; ++g) {
                        const QString now = field(fields[g])->text();
                        if (now != values[g]) {
                            ASSERT_TRUE(now.isEmpty() && desk.boxes.size() == 1 &&
                                        desk.boxes[0].title == texts::kCalcErrorTitle)
                                << where << ": " << fields[g] << " changed";
                        }
                    }
                }
            }
        }
    }
    std::printf("hostile: %d builds tried with %lld texts\n", tried,
                static_cast<long long>(texts.size()));
}

} // namespace
} // namespace plotter
