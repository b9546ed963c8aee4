#include "artkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace artkit {
namespace {

constexpr int kSamples = 4; // per axis

void put16(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes &out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void infoHeader(Bytes &out, int width, int height, int bits, uint32_t imageSize, int colours)
{
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bits));
    put32(out, 0); // no compression
    put32(out, imageSize);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
}

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

} // namespace

Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Canvas::Canvas(int width, int height, Rgb ground)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), ground)
{
}

void Canvas::set(int x, int y, Rgb colour)
{
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[index(x, y)] = colour;
}

void Canvas::blend(int x, int y, Rgb colour, double alpha)
{
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[index(x, y)] = mix(m_pixels[index(x, y)], colour, alpha);
}

void Canvas::fill(const std::function<bool(double, double)> &inside, Rgb colour)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
            if (hits)
                blend(x, y, colour, double(hits) / (kSamples * kSamples));
        }
}

void Canvas::fillCrisp(const std::function<bool(double, double)> &inside, Rgb colour)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (inside(x + 0.5, y + 0.5))
                set(x, y, colour);
}

void Canvas::shade(const std::function<Rgb(double, double)> &colourAt)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            set(x, y, colourAt(x + 0.5, y + 0.5));
}

void Canvas::rect(double x0, double y0, double x1, double y1, Rgb colour)
{
    fill([=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
}

void Canvas::disc(double cx, double cy, double radius, Rgb colour)
{
    fill([=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, colour);
}

void Canvas::ring(double cx, double cy, double outer, double inner, Rgb colour)
{
    fill(
        [=](double x, double y) {
            const double d = std::hypot(x - cx, y - cy);
            return d <= outer && d >= inner;
        },
        colour);
}

void Canvas::line(double x0, double y0, double x1, double y1, double width, Rgb colour)
{
    fill([=](double x, double y) { return segmentDistance(x, y, x0, y0, x1, y1) <= width / 2; },
         colour);
}

void Canvas::digit(int value, double x, double y, double w, double h, double stroke, Rgb colour)
{
    // Segments a b c d e f g as bits 0..6.
    static constexpr uint8_t kMasks[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                           0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    if (value < 0 || value > 9)
        throw std::invalid_argument("digit out of range");
    const double s = stroke / 2;
    const double l = x + s, r = x + w - s, t = y + s, b = y + h - s, m = y + h / 2;
    const double gap = stroke * 0.6;
    struct Seg {
        double x0, y0, x1, y1;
    };
    const Seg segs[7] = {
        {l + gap, t, r - gap, t}, {r, t + gap, r, m - gap}, {r, m + gap, r, b - gap},
        {l + gap, b, r - gap, b}, {l, m + gap, l, b - gap}, {l, t + gap, l, m - gap},
        {l + gap, m, r - gap, m},
    };
    for (int i = 0; i < 7; ++i)
        if (kMasks[value] & (1 << i))
            line(segs[i].x0, segs[i].y0, segs[i].x1, segs[i].y1, stroke, colour);
}

Canvas Canvas::scaled(const Canvas &source, int width, int height)
{
    Canvas out(width, height);
    const double fx = double(source.width()) / width, fy = double(source.height()) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0, n = 0;
            for (int sy = int(y * fy); sy < int(std::ceil((y + 1) * fy)); ++sy)
                for (int sx = int(x * fx); sx < int(std::ceil((x + 1) * fx)); ++sx) {
                    const Rgb p = source.at(std::min(sx, source.width() - 1),
                                            std::min(sy, source.height() - 1));
                    r += p.r, g += p.g, b += p.b, n += 1;
                }
            out.set(x, y,
                    {uint8_t(std::lround(r / n)), uint8_t(std::lround(g / n)),
                     uint8_t(std::lround(b / n))});
        }
    return out;
}

double Noise::next()
{
    // xorshift32: small, fast and the same everywhere.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return (m_state >> 8) / double(1u << 24);
}

double Noise::smooth(double x, double y, double cell) const
{
    auto lattice = [this](int i, int j) {
        uint32_t h = m_state ^ (uint32_t(i) * 374761393u) ^ (uint32_t(j) * 668265263u);
        h = (h ^ (h >> 13)) * 1274126177u;
        return ((h ^ (h >> 16)) & 0xffffff) / double(0xffffff);
    };
    const double gx = x / cell, gy = y / cell;
    const int i = int(std::floor(gx)), j = int(std::floor(gy));
    const double u = gx - i, v = gy - j;
    const double su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    const double top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * su;
    const double bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * su;
    return top + (bottom - top) * sv;
}

Bytes bmp24(const Canvas &canvas)
{
    const int stride = (canvas.width() * 3 + 3) & ~3;
    const uint32_t imageSize = uint32_t(stride * canvas.height());
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + imageSize);
    put32(out, 0);
    put32(out, 14 + 40);
    infoHeader(out, canvas.width(), canvas.height(), 24, imageSize, 0);
    for (int y = canvas.height() - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb p = canvas.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.resize(start + size_t(stride), 0);
    }
    return out;
}

Bytes dib(const Canvas &canvas, int bits, const std::vector<Rgb> &palette)
{
    if (bits != 8 && bits != 4)
        throw std::invalid_argument("dib: 8 or 4 bits");
    const size_t entries = size_t(1) << bits;
    if (palette.size() > entries)
        throw std::invalid_argument("dib: palette too large");
    const int stride = ((canvas.width() * bits + 31) / 32) * 4;
    const uint32_t imageSize = uint32_t(stride * canvas.height());
    Bytes out;
    infoHeader(out, canvas.width(), canvas.height(), bits, imageSize, int(entries));
    for (size_t i = 0; i < entries; ++i) {
        const Rgb p = i < palette.size() ? palette[i] : Rgb{};
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(0);
    }
    for (int y = canvas.height() - 1; y >= 0; --y) {
        Bytes row(size_t(stride), 0);
        for (int x = 0; x < canvas.width(); ++x) {
            const auto found = std::find(palette.begin(), palette.end(), canvas.at(x, y));
            if (found == palette.end())
                throw std::invalid_argument("dib: colour not in palette");
            const auto code = uint8_t(found - palette.begin());
            if (bits == 8)
                row[size_t(x)] = code;
            else
                row[size_t(x / 2)] |= (x % 2 == 0) ? uint8_t(code << 4) : code;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes jpeg(const Canvas &canvas, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // the default handler exits, which suits a build tool
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(canvas.width());
    info.image_height = JDIMENSION(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(canvas.width()) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb p = canvas.at(x, y);
            row[size_t(x) * 3] = p.r;
            row[size_t(x) * 3 + 1] = p.g;
            row[size_t(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

Bytes ico(const std::vector<Canvas> &images)
{
    std::vector<Bytes> bodies;
    for (const Canvas &c : images) {
        Bytes body;
        const int maskStride = ((c.width() + 31) / 32) * 4;
        // The icon's info header counts the colour rows and the mask rows together.
        infoHeader(body, c.width(), c.height() * 2, 32,
                   uint32_t(c.width() * c.height() * 4 + maskStride * c.height()), 0);
        for (int y = c.height() - 1; y >= 0; --y)
            for (int x = 0; x < c.width(); ++x) {
                const Rgb p = c.at(x, y);
                body.push_back(p.b);
                body.push_back(p.g);
                body.push_back(p.r);
                body.push_back(255);
            }
        body.resize(body.size() + size_t(maskStride * c.height()), 0);
        bodies.push_back(std::move(body));
    }
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, uint32_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(uint8_t(images[i].width() >= 256 ? 0 : images[i].width()));
        out.push_back(uint8_t(images[i].height() >= 256 ? 0 : images[i].height()));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, uint32_t(bodies[i].size()));
        put32(out, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const Bytes &body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes wav(const Bytes &frames, int sampleRate, int channels, int bits)
{
    const uint32_t dataSize = uint32_t(frames.size());
    const int frameSize = channels * bits / 8;
    Bytes out{'R', 'I', 'F', 'F'};
    put32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, uint16_t(channels));
    put32(out, uint32_t(sampleRate));
    put32(out, uint32_t(sampleRate * frameSize));
    put16(out, uint16_t(frameSize));
    put16(out, uint16_t(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataSize);
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

Bytes wav(const std::vector<int16_t> &samples, int sampleRate)
{
    Bytes frames;
    frames.reserve(samples.size() * 2);
    for (int16_t s : samples)
        put16(frames, uint16_t(s));
    return wav(frames, sampleRate, 1, 16);
}

void save(const std::string &path, const Bytes &bytes)
{
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace artkit

namespace artkit {
namespace {

void appendPng(png_structp writer, png_bytep data, size_t size)
{
    auto *out = static_cast<Bytes *>(png_get_io_ptr(writer));
    out->insert(out->end(), data, data + size);
}

} // namespace

Bytes png(const Canvas &canvas, const std::vector<uint8_t> &alpha)
{
    const bool rgba = alpha.size() == size_t(canvas.width()) * size_t(canvas.height());
    const size_t channels = rgba ? 4 : 3;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(canvas.width()) * size_t(canvas.height()) * channels);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb c = canvas.at(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b});
            if (rgba)
                raw.push_back(alpha[size_t(y) * size_t(canvas.width()) + size_t(x)]);
        }

    std::vector<png_bytep> rows(size_t(canvas.height()));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = raw.data() + y * size_t(canvas.width()) * channels;

    // libpng writes no time or text chunk unless asked, so the bytes depend on the pixels
    // alone; the compression settings are fixed for the same reason. Its errors come back
    // through longjmp (after printing their reason), as its C interface prescribes.
    Bytes out;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        throw std::runtime_error("cannot encode a PNG picture");
    }
    png_set_write_fn(writer, &out, appendPng, [](png_structp) {});
    png_set_IHDR(writer, info, png_uint_32(canvas.width()), png_uint_32(canvas.height()), 8,
                 rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer, 9);
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_rows(writer, info, rows.data());
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    return out;
}

} // namespace artkit
