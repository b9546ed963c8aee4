// tarvichi's pictures, JPEG as the program decodes them with libjpeg: the side panels, the
// strips and board behind the boxes, the matchbox, the counter digits 0 to 5 (red on black,
// 25 x 25) and the dialog backgrounds; and the icon, as ICO for the window and PNG at every
// size of the desktop's icon theme. Each is drawn at the size it is shown.
#include "artkit.h"
#include "artmain.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace artkit;

namespace {

constexpr Rgb kBlack{0, 0, 0}, kRed{230, 20, 20}, kWood{232, 200, 140}, kHead{160, 28, 18};

void match(Canvas &c, double x0, double y0, double x1, double y1, double width)
{
    c.line(x0, y0, x1, y1, width, kWood);
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double hx = x1 - (x1 - x0) / len * width * 0.6, hy = y1 - (y1 - y0) / len * width * 0.6;
    c.disc(hx, hy, width * 0.95, kHead);
}

// Dark wood: brown grain along y, from repeatable noise.
Canvas wood(int w, int h, uint32_t seed)
{
    Canvas c(w, h);
    const Noise noise(seed);
    c.shade([&](double x, double y) {
        const double grain = noise.smooth(x * 6, y * 0.25, 40) * 0.6 + noise.smooth(x, y, 9) * 0.4;
        const double rings = 0.5 + 0.5 * std::sin(x * 0.35 + grain * 9);
        return mix({38, 20, 10}, {92, 54, 28}, grain * 0.7 + rings * 0.3);
    });
    return c;
}

Canvas felt(int w, int h, uint32_t seed)
{
    Canvas c(w, h);
    const Noise noise(seed);
    c.shade([&](double x, double y) {
        const double n = noise.smooth(x, y, 3) * 0.5 + noise.smooth(x, y, 23) * 0.5;
        const double vignette = std::hypot((x - w / 2.0) / w, (y - h / 2.0) / h);
        return mix(mix({14, 92, 40}, {30, 128, 60}, n), {6, 40, 18}, vignette * 1.2);
    });
    return c;
}

// A row of matches lying across a dark strip.
Canvas strip(int w, int h, uint32_t seed)
{
    Canvas c = wood(w, h, seed);
    Noise jitter(seed * 7 + 3);
    for (double x = 14; x < w - 10; x += 22) {
        const double tilt = (jitter.next() - 0.5) * 10;
        match(c, x + tilt, h * 0.78, x - tilt, h * 0.22, 4.5);
    }
    return c;
}

Canvas matchbox()
{
    Canvas c(73, 57, {60, 30, 14});
    c.rect(1, 1, 72, 56, {196, 150, 92});
    c.rect(1, 1, 72, 6, {90, 60, 40}); // striking strips
    c.rect(1, 51, 72, 56, {90, 60, 40});
    c.rect(10, 11, 63, 46, {22, 52, 140});
    c.rect(13, 14, 60, 43, {238, 226, 190});
    match(c, 18, 38, 52, 19, 5);
    return c;
}

Canvas digit(int value)
{
    Canvas c(25, 25, kBlack);
    c.digit(value, 6, 3, 13, 19, 2.6, kRed);
    return c;
}

// A dark background with a scatter of matches, for the dialogs.
Canvas scatter(int w, int h, uint32_t seed, int count)
{
    Canvas c(w, h);
    const Noise noise(seed);
    c.shade([&](double x, double y) {
        return mix({8, 8, 10}, {40, 22, 16}, noise.smooth(x, y, 60) * 0.8);
    });
    Noise place(seed + 11);
    for (int i = 0; i < count; ++i) {
        const double x = place.next() * w, y = place.next() * h;
        const double angle = place.next() * 6.283;
        const double len = 40 + place.next() * 30;
        match(c, x, y, x + std::cos(angle) * len, y + std::sin(angle) * len, 5);
    }
    return c;
}

// The program's icon drawn at its own size (crisp, not scaled from another): two matches
// on a dark square with rounded corners.
Canvas icon(int n)
{
    const double s = n / 48.0;
    Canvas c(n, n);
    c.shade([&](double, double y) { return mix({44, 34, 30}, {14, 12, 16}, y / n); });
    const double width = std::max(5 * s, 2.2);
    match(c, 10 * s, 40 * s, 36 * s, 10 * s, width);
    match(c, 21 * s, 44 * s, 43 * s, 22 * s, width);
    return c;
}

// Coverage of the icon's rounded square, 4 x 4 samples a pixel.
std::vector<uint8_t> iconMask(int n)
{
    const double r = n * 0.18;
    auto inside = [&](double x, double y) {
        const double dx = std::max({r - x, x - (n - r), 0.0});
        const double dy = std::max({r - y, y - (n - r), 0.0});
        return dx * dx + dy * dy <= r * r;
    };
    std::vector<uint8_t> alpha(std::size_t(n) * std::size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int hits = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    hits += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
            alpha[std::size_t(y) * std::size_t(n) + std::size_t(x)] = uint8_t(hits * 255 / 16);
        }
    return alpha;
}

void saveJpeg(const std::string &path, const Canvas &c)
{
    save(path, jpeg(c, 92));
}

} // namespace

void draw(const std::string &folder)
{
    saveJpeg(folder + "/panel_left.jpg", wood(169, 449, 1));
    saveJpeg(folder + "/panel_right.jpg", wood(169, 449, 2));
    saveJpeg(folder + "/strip_top.jpg", strip(353, 89, 3));
    saveJpeg(folder + "/strip_bottom.jpg", strip(353, 105, 4));
    saveJpeg(folder + "/board.jpg", felt(353, 257, 5));
    saveJpeg(folder + "/matchbox.jpg", matchbox());
    for (int d = 0; d <= 5; ++d)
        saveJpeg(folder + "/digit" + std::to_string(d) + ".jpg", digit(d));
    saveJpeg(folder + "/settings.jpg", scatter(571, 401, 6, 28));
    saveJpeg(folder + "/rules.jpg", strip(465, 80, 7));
    saveJpeg(folder + "/about.jpg", scatter(401, 320, 8, 16));

    save(folder + "/icon.ico", ico({icon(16), icon(32), icon(48)}));
    for (const int n : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        save(folder + "/icons/" + size + "/apps/org.vandrel.tarvichi.png",
             png(icon(n), iconMask(n)));
    }
}
