#include "ui/xartext.h"

#include "ui/texts.h"

#include <QStringList>

namespace plotter {
namespace {

QString single(float value, const QString &separator)
{
    return QString::fromStdString(singleText(value, separator.toStdString()));
}

QString twice(double value, const QString &separator)
{
    return QString::fromStdString(doubleText(value, separator.toStdString()));
}

QString joined(const QStringList &lines)
{
    return lines.join(texts::kLineBreak);
}

} // namespace

QString parabolaText(const ParabolaTraits &t, const QString &cTyped, const QString &separator)
{
    QString zeros;
    switch (t.zeroCount) {
    case ZeroCount::Two:
        zeros = texts::kZeros + single(t.zero1, separator) + texts::kZerosAnd +
                single(t.zero2, separator);
        break;
    case ZeroCount::One:
        zeros = texts::kZero + single(t.zero1, separator);
        break;
    case ZeroCount::None:
        zeros = texts::kNoZeros;
        break;
    }
    return joined({texts::kPowerKind, texts::kParabolaGraph, texts::kParabolaDomain,
                   texts::kVertexOpen + twice(t.vertexX, separator) + texts::kVertexSeparator +
                       twice(t.vertexY, separator) + texts::kClose,
                   t.upward ? texts::kUpward : texts::kDownward,
                   t.parity == Parity::Even ? texts::kParabolaEven : texts::kGeneral,
                   texts::kParabolaCrossing + cTyped + texts::kClose, zeros});
}

QString lineHeadText(const LineTraits &t)
{
    const QString parity = t.parity == Parity::Even  ? texts::kLinearEven
                           : t.parity == Parity::Odd ? texts::kOdd
                                                     : texts::kGeneral;
    return joined({texts::kLinearKind, texts::kLinearGraph, texts::kLinearDomain, parity});
}

QString lineText(const LineTraits &t, float zero, const QString &cTyped, const QString &separator)
{
    return joined({lineHeadText(t), texts::kZero + single(zero, separator),
                   texts::kLinearCrossing + cTyped + texts::kClose});
}

QString hyperbolaText(const HyperbolaTraits &t, const QString &separator)
{
    return joined({texts::kPowerKind, texts::kHyperbolaGraph, texts::kHyperbolaDomain,
                   t.parity == Parity::Odd ? texts::kOdd : texts::kGeneral,
                   t.zero ? texts::kZero + single(*t.zero, separator) : texts::kNoZeros,
                   texts::kNoCrossing});
}

} // namespace plotter
