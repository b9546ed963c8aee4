// Tavrin's cell pictures (57 x 57 bitmap files the program reads from "img") and its icons.
#include "artkit.h"
#include "artmain.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace artkit;

namespace {

constexpr Rgb kGround{236, 233, 216}, kEdge{172, 168, 153}, kBlue{20, 60, 200}, kRed{210, 20, 20};

Canvas cell()
{
    Canvas c(57, 57, kEdge);
    c.rect(2, 2, 55, 55, kGround);
    return c;
}

// The splash's fuchsia in a black rim, the human's cross and the computer's nought, on a
// square with rounded corners; alpha gets each pixel's coverage of that square.
Canvas icon(int size, std::vector<uint8_t> &alpha)
{
    const double s = size / 48.0;
    const double radius = std::max(2.0, 7 * s);
    const double rim = std::max(1.0, 2 * s);
    auto inRounded = [size](double inset, double r) {
        return [=](double x, double y) {
            const double lo = inset + r, hi = size - inset - r;
            const double dx = std::max({lo - x, 0.0, x - hi});
            const double dy = std::max({lo - y, 0.0, y - hi});
            return x >= inset && y >= inset && x <= size - inset && y <= size - inset &&
                   dx * dx + dy * dy <= r * r;
        };
    };
    Canvas c(size, size, {0, 0, 0});
    c.fill(inRounded(rim, std::max(1.0, radius - rim)), {255, 0, 255});
    const double stroke = std::max(1.6, 4.5 * s);
    c.line(10 * s, 10 * s, 23 * s, 23 * s, stroke, kBlue);
    c.line(23 * s, 10 * s, 10 * s, 23 * s, stroke, kBlue);
    const double outer = 8.5 * s;
    c.ring(33 * s, 33 * s, outer, outer - std::max(1.6, 3.5 * s), kRed);

    // Coverage of the rounded square, sampled 4 x 4 per pixel.
    const auto inside = inRounded(0, radius);
    alpha.assign(std::size_t(size) * std::size_t(size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            alpha[std::size_t(y) * std::size_t(size) + std::size_t(x)] = uint8_t(hits * 255 / 16);
        }
    return c;
}

} // namespace

void draw(const std::string &folder)
{
    Canvas empty = cell();
    save(folder + "/img/Pust.bmp", bmp24(empty));

    Canvas cross = cell();
    cross.line(12, 12, 45, 45, 7, kBlue);
    cross.line(45, 12, 12, 45, 7, kBlue);
    save(folder + "/img/krest.bmp", bmp24(cross));

    Canvas nought = cell();
    nought.ring(28.5, 28.5, 19, 13, kRed);
    save(folder + "/img/nol.bmp", bmp24(nought));

    // The icon at every size the desktop asks for, each drawn at its own size so that the
    // small ones stay crisp; the window takes the smaller ones.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::vector<uint8_t> alpha;
        const Bytes picture = png(icon(size, alpha), alpha);
        const std::string side = std::to_string(size);
        save(folder + "/icons/" + side + "x" + side + "/apps/org.vandrel.Tavrin.png", picture);
        if (size <= 64)
            save(folder + "/window/" + side + ".png", picture);
    }
}
