// Dialmir's files in "Data": the window icon "VD.ico" and the start-up chime "Start.wav"; and
// its icon for the desktop's menus at every size.
#include "artkit.h"
#include "artmain.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <numbers>

using namespace artkit;

namespace {

// An open book with a telephone handset on its cover.
Canvas icon()
{
    Canvas c(48, 48, {0, 128, 128});
    c.rect(6, 6, 42, 44, {128, 0, 0});
    c.rect(9, 8, 40, 42, {250, 245, 230});
    for (int i = 0; i < 5; ++i)
        c.rect(13, 14 + i * 5, 36, 15.2 + i * 5, {150, 150, 170});
    c.line(22, 30, 32, 20, 4, {0, 160, 0});
    c.disc(21, 31, 4, {0, 160, 0});
    c.disc(33, 19, 4, {0, 160, 0});
    return c;
}

// The same book for the desktop's menus, drawn at each size itself so that the small ones stay
// crisp: on a rounded teal square, whose coverage of each pixel goes into alpha. Below 32
// pixels the book shows three lines instead of five.
Canvas menuIcon(int size, std::vector<uint8_t> &alpha)
{
    const double s = size / 48.0;
    Canvas c(size, size, {0, 128, 128});
    c.rect(6 * s, 5 * s, 42 * s, 44 * s, {128, 0, 0});
    c.rect(9 * s, 7 * s, 40 * s, 42 * s, {250, 245, 230});
    const int lines = size < 32 ? 3 : 5;
    const double step = 25.0 / lines;
    for (int i = 0; i < lines; ++i) {
        const double top = 13 + i * step;
        c.rect(13 * s, top * s, 36 * s, (top + std::max(1.2, step / 4)) * s, {150, 150, 170});
    }
    const double stroke = std::max(1.5, 4 * s);
    c.line(22 * s, 30 * s, 32 * s, 20 * s, stroke, {0, 160, 0});
    c.disc(21 * s, 31 * s, std::max(1.5, 4 * s), {0, 160, 0});
    c.disc(33 * s, 19 * s, std::max(1.5, 4 * s), {0, 160, 0});

    const double radius = std::max(2.0, 7 * s);
    auto inside = [&](double x, double y) {
        const double dx = std::max({radius - x, x - (size - radius), 0.0});
        const double dy = std::max({radius - y, y - (size - radius), 0.0});
        return dx * dx + dy * dy <= radius * radius;
    };
    alpha.assign(std::size_t(size) * std::size_t(size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            }
            alpha[std::size_t(y) * std::size_t(size) + std::size_t(x)] = uint8_t(hits * 255 / 16);
        }
    }
    return c;
}

// Three bell-like notes rising, about a second in all.
std::vector<int16_t> chime(int rate)
{
    const double notes[] = {659.25, 783.99, 1046.5};
    const double start[] = {0.0, 0.18, 0.36};
    const double length = 1.1;
    std::vector<int16_t> out(size_t(rate * length));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        double v = 0;
        for (int n = 0; n < 3; ++n) {
            const double u = t - start[n];
            if (u < 0)
                continue;
            const double envelope = std::exp(-u * 4.5) * std::min(1.0, u * 400);
            const double w = 2 * std::numbers::pi * notes[n] * u;
            v += envelope * (std::sin(w) + 0.35 * std::sin(2 * w) + 0.12 * std::sin(3.01 * w));
        }
        const double fade = std::min(1.0, (length - t) * 20);
        out[i] = int16_t(std::lround(std::clamp(v * 0.28 * fade, -1.0, 1.0) * 32767));
    }
    return out;
}

} // namespace

void draw(const std::string &folder)
{
    const Canvas big = icon();
    save(folder + "/Data/VD.ico",
         ico({Canvas::scaled(big, 16, 16), Canvas::scaled(big, 32, 32), big}));
    save(folder + "/Data/Start.wav", wav(chime(22050), 22050));
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::vector<uint8_t> alpha;
        const Canvas picture = menuIcon(size, alpha);
        const std::string side = std::to_string(size);
        save(folder + "/icons/" + side + "x" + side + "/apps/org.vandrel.Dialmir.png",
             png(picture, alpha));
    }
}
