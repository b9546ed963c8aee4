// Gridal's pictures: the cross and nought cell pictures as bare bitmaps (no file header, as
// the program's resources hold them) and the program icon.
#include "artkit.h"
#include "artmain.h"

#include <cmath>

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

} // namespace

void draw(const std::string &folder)
{
    // 40-byte header + 256 * 4 palette + 100 rows of 100 bytes = 11064 bytes.
    save(folder + "/KREST", dib(cross(), 8, {kPaleGreen, kGreen}));
    // 40-byte header + 16 * 4 palette + 100 rows of 52 bytes = 5304 bytes.
    save(folder + "/NOLIK", dib(nought(), 4, {kWhite, kRed}));

    Canvas icon(48, 48, kWhite);
    icon.rect(0, 0, 48, 48, {40, 40, 40});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            icon.rect(2 + i * 15, 2 + j * 15, 16 + i * 15, 16 + j * 15, kWhite);
    icon.line(5, 5, 14, 14, 3, {0, 190, 0});
    icon.line(14, 5, 5, 14, 3, {0, 190, 0});
    icon.ring(24, 24, 5.5, 3, kRed);
    icon.line(35, 35, 44, 44, 3, {0, 190, 0});
    icon.line(44, 35, 35, 44, 3, {0, 190, 0});
    save(folder + "/icon.ico",
         ico({Canvas::scaled(icon, 16, 16), Canvas::scaled(icon, 32, 32), icon}));
}
