// Gridal's pictures: the cross and nought cell pictures as bare bitmaps (no file header, as
// the program's resources hold them) and the program icon.
#include "artkit.h"
#include "artmain.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace artkit;

namespace {

constexpr Rgb kGreen{0, 255, 0}, kPaleGreen{192, 220, 192}, kRed{255, 0, 0}, kWhite{255, 255, 255};

// Two strokes about 12 pixels wide from corner to corner. Kept crisp, so that the picture
// needs only its two colours.
Canvas cross()
{
    Canvas c(100, 100, kPaleGreen);
    c.fillCrisp(
        [](double x, double y) {
            return std::abs(x - y) / std::sqrt(2.0) <= 6 ||
                   std::abs(x + y - 100) / std::sqrt(2.0) <= 6;
        },
        kGreen);
    return c;
}

// A ring about 8 pixels thick whose outer edge touches all four sides.
Canvas nought()
{
    Canvas c(100, 100, kWhite);
    c.fillCrisp(
        [](double x, double y) {
            const double d = std::hypot(x - 50, y - 50);
            return d <= 50 && d >= 42;
        },
        kRed);
    return c;
}

// The board in small: three by three white cells on a dark ground, a cross top left and bottom
// right, a nought in the middle. Cells and grid lines fall on whole pixels at every size, so
// each size is drawn for itself and stays crisp.
Canvas icon(int size)
{
    const Rgb ink{40, 40, 40}, cross{0, 190, 0};
    const int gap = std::max(1, static_cast<int>(std::lround(size / 48.0)));
    const int border = std::max(1, static_cast<int>(std::lround(size / 24.0)));
    const int cell = (size - 2 * border - 2 * gap) / 3;
    const int left = (size - 3 * cell - 2 * gap) / 2;
    Canvas c(size, size, ink);
    auto origin = [&](int i) { return double(left + i * (cell + gap)); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.rect(origin(i), origin(j), origin(i) + cell, origin(j) + cell, kWhite);
    const double middle = origin(1) + cell / 2.0;
    if (size <= 32) {
        // A few pixels per cell: marks set pixel by pixel, whole or not at all, so that no
        // blur smears them. Strokes one pixel wide, three at 32.
        const double half = size <= 24 ? 0.5 : 1.0;
        for (int k : {0, 2}) {
            const double x0 = origin(k), length = cell;
            c.fillCrisp(
                [=](double x, double y) {
                    const double u = x - x0, v = y - x0;
                    return u >= 0 && v >= 0 && u <= length && v <= length &&
                           (std::abs(u - v) <= half || std::abs(u + v - length) <= half);
                },
                cross);
        }
        const double outer = cell / 2.0, inner = outer - std::max(0.8, cell * 0.2);
        c.fillCrisp(
            [=](double x, double y) {
                const double d = std::hypot(x - middle, y - middle);
                return d <= outer && d >= inner;
            },
            kRed);
        return c;
    }
    // Strokes a fifth of a cell wide, smoothed at their edges.
    const double stroke = cell * 0.2;
    const double inset = cell * 0.2;
    for (int k : {0, 2}) {
        const double x0 = origin(k) + inset, x1 = origin(k) + cell - inset;
        c.line(x0, x0, x1, x1, stroke, cross);
        c.line(x1, x0, x0, x1, stroke, cross);
    }
    const double outer = cell / 2.0 - inset * 0.6;
    c.ring(middle, middle, outer, outer - stroke * 0.85, kRed);
    return c;
}

} // namespace

void draw(const std::string &folder)
{
    // 40-byte header + 256 * 4 palette + 100 rows of 100 bytes = 11064 bytes.
    save(folder + "/KREST", dib(cross(), 8, {kPaleGreen, kGreen}));
    // 40-byte header + 16 * 4 palette + 100 rows of 52 bytes = 5304 bytes.
    save(folder + "/NOLIK", dib(nought(), 4, {kWhite, kRed}));

    // The menu's icons at every size the desktop asks for, and the window's from the same
    // drawing.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        save(folder + "/icons/" + name + "/apps/org.vandrel.Gridal.png", png(icon(size)));
    }
    save(folder + "/icon.ico", ico({icon(16), icon(24), icon(32), icon(48), icon(64)}));
}
