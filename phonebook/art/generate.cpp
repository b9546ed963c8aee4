// Dialmir's files in "Data": the window icon "VD.ico" and the start-up chime "Start.wav".
#include "artkit.h"
#include "artmain.h"

#include <cmath>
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
}
