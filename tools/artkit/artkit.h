#pragma once

// A small, deterministic raster kit for the build-time artwork generators: shapes are given
// as inside-tests over real coordinates and rendered with 4 x 4 supersampling, so the same
// source always yields the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artkit {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

Rgb mix(Rgb a, Rgb b, double t);

class Canvas {
public:
    Canvas(int width, int height, Rgb ground = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb at(int x, int y) const { return m_pixels[index(x, y)]; }
    void set(int x, int y, Rgb colour);
    void blend(int x, int y, Rgb colour, double alpha);

    /// Fills every pixel whose centre-relative samples fall inside the shape, with coverage.
    void fill(const std::function<bool(double x, double y)> &inside, Rgb colour);
    /// Same without anti-aliasing: a pixel is set when its centre is inside.
    void fillCrisp(const std::function<bool(double x, double y)> &inside, Rgb colour);
    /// Each pixel gets the colour the function gives for its centre.
    void shade(const std::function<Rgb(double x, double y)> &colourAt);

    void rect(double x0, double y0, double x1, double y1, Rgb colour);
    void disc(double cx, double cy, double radius, Rgb colour);
    void ring(double cx, double cy, double outer, double inner, Rgb colour);
    /// A stroke of the given width between two points, with round ends.
    void line(double x0, double y0, double x1, double y1, double width, Rgb colour);
    /// A seven-segment digit 0..9 in the box (x, y, w, h) with strokes of the given width.
    void digit(int value, double x, double y, double w, double h, double stroke, Rgb colour);

    /// Copies another canvas scaled to this one's size (box filter), for icon sizes.
    static Canvas scaled(const Canvas &source, int width, int height);

private:
    size_t index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

/// A repeatable pseudo-random source for textures (no clock, no global state).
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1) {}
    double next(); // 0 <= value < 1
    /// Smooth value noise in 0..1 at (x, y) with the given cell size.
    double smooth(double x, double y, double cell) const;

private:
    uint32_t m_state;
};

using Bytes = std::vector<uint8_t>;

// BMP, DIB, ICO and WAV are written here: each is a fixed header over raw rows or samples, and
// the programs' files keep the exact header fields they were made with, which a library's
// writer would choose for itself.

/// A standard 24-bit bitmap file (file header, info header, bottom-up rows).
Bytes bmp24(const Canvas &canvas);
/// A device-independent bitmap without file header: info header, palette, indexed rows.
/// bits is 8 (256 palette entries) or 4 (16 entries); every pixel's colour must be in it.
Bytes dib(const Canvas &canvas, int bits, const std::vector<Rgb> &palette);
/// A baseline JPEG at the given quality, through libjpeg.
Bytes jpeg(const Canvas &canvas, int quality = 92);
/// A Windows icon holding each canvas as a 32-bit image.
Bytes ico(const std::vector<Canvas> &images);
/// A PNG file: 8-bit RGB, or RGBA when alpha holds one value per pixel (row by row).
/// Through libpng with fixed settings and no time stamp: the same pixels give the same bytes.
Bytes png(const Canvas &canvas, const std::vector<uint8_t> &alpha = {});
/// A PCM wave file of the given frames (little-endian samples, channels interleaved).
Bytes wav(const Bytes &frames, int sampleRate, int channels, int bits);
/// A 16-bit mono PCM wave file.
Bytes wav(const std::vector<int16_t> &samples, int sampleRate);

/// Writes bytes to a file, creating its folder; throws on failure.
void save(const std::string &path, const Bytes &bytes);

} // namespace artkit
