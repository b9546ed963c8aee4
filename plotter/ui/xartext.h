#pragma once

#include "model/characteristics.h"

#include <QString>

// The characteristics texts, lines joined by a carriage return and none at the end.
namespace plotter {

QString parabolaText(const ParabolaTraits &traits, const QString &cTyped,
                     const QString &decimalSeparator);

/// The linear function's first four lines, written before its zero is worked out.
QString lineHeadText(const LineTraits &traits);
QString lineText(const LineTraits &traits, float zero, const QString &cTyped,
                 const QString &decimalSeparator);

QString hyperbolaText(const HyperbolaTraits &traits, const QString &decimalSeparator);

} // namespace plotter
