#pragma once

#include <QPointF>

#include <cmath>

namespace plotter {

// The windows are laid out in twips, 15 to a logical pixel; Qt scales logical pixels to the
// screen, so 200 % scaling doubles every length.
inline constexpr double kTwipsPerPixel = 15;

/// The logical pixel that holds a point given in twips.
inline int twipsToPixel(double twips)
{
    return static_cast<int>(std::floor(twips / kTwipsPerPixel));
}

/// The centre of that pixel, where a one-pixel pen draws it crisply at any scaling.
inline QPointF twipsToPixelCentre(double x, double y)
{
    return {twipsToPixel(x) + 0.5, twipsToPixel(y) + 0.5};
}

} // namespace plotter
