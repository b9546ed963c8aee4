// Curvina's icon: a parabola over a pair of axes.
#include "artkit.h"
#include "artmain.h"

#include <cmath>

using namespace artkit;

void draw(const std::string &folder)
{
    Canvas icon(48, 48, {255, 255, 255});
    icon.rect(0, 0, 48, 1.5, {0, 0, 0});
    icon.rect(0, 46.5, 48, 48, {0, 0, 0});
    icon.rect(0, 0, 1.5, 48, {0, 0, 0});
    icon.rect(46.5, 0, 48, 48, {0, 0, 0});
    icon.line(4, 30, 44, 30, 1.5, {0, 0, 0});
    icon.line(24, 4, 24, 44, 1.5, {0, 0, 0});
    icon.fill(
        [](double x, double y) {
            const double u = (x - 24) / 7.0;
            return std::abs(y - (38 - u * u * 4.5)) < 1.6;
        },
        {200, 0, 0});
    save(folder + "/icon.ico",
         ico({Canvas::scaled(icon, 16, 16), Canvas::scaled(icon, 32, 32), icon}));
}
