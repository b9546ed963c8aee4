// Curvina's icon: a red parabola over a pair of axes in a framed white square, drawn at every
// size the desktop asks for. Frame and axes are whole pixels at each size, so small icons stay
// crisp; the curve is anti-aliased.
#include "artkit.h"
#include "artmain.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace artkit;

namespace {

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{200, 0, 0};

Canvas icon(int n)
{
    const double unit = n / 48.0; // the design's coordinates are those of the 48-pixel icon
    Canvas c(n, n, kWhite);
    const double stroke = std::max(1.0, std::round(1.5 * unit));
    c.rect(0, 0, n, stroke, kBlack);
    c.rect(0, n - stroke, n, n, kBlack);
    c.rect(0, 0, stroke, n, kBlack);
    c.rect(n - stroke, 0, n, n, kBlack);

    const double axis = std::max(1.0, std::round(1.5 * unit));
    const double yAxisLeft = std::round(24 * unit - axis / 2);
    const double xAxisTop = std::round(30 * unit - axis / 2);
    const double inset = std::round(4 * unit);
    c.rect(inset, xAxisTop, n - inset, xAxisTop + axis, kBlack);
    c.rect(yAxisLeft, inset, yAxisLeft + axis, n - inset, kBlack);

    // y = 38 - 4.5 u^2 with u = (x - 24) / 7, in the 48-pixel design's units; the distance
    // across the curve (not straight down) keeps its steep flanks as thick as its bottom.
    const double centre = yAxisLeft + axis / 2;
    const double half = std::max(1.0, 1.6 * unit);
    const double k = 4.5 / (49 * unit);
    c.fill(
        [&](double x, double y) {
            if (x < stroke || y < stroke || x > n - stroke || y > n - stroke)
                return false; // the frame stays whole
            const double dx = x - centre;
            const double curve = 38 * unit - k * dx * dx;
            const double slope = 2 * k * dx;
            return std::abs(y - curve) / std::sqrt(1 + slope * slope) < half;
        },
        kRed);
    return c;
}

} // namespace

void draw(const std::string &folder)
{
    for (int n : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string size = std::to_string(n);
        save(folder + "/icons/" + size + "x" + size + "/apps/org.vandrel.Curvina.png",
             png(icon(n)));
    }
    // The windows' icon, from the same drawings.
    save(folder + "/icon.ico", ico({icon(16), icon(24), icon(32), icon(48), icon(64)}));
}
