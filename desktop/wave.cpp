#include "desktop/wave.h"

#include <cstdint>

namespace desktop {
namespace {

uint32_t le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}

uint16_t le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

std::optional<Wave> fail(QString *error, const char *why)
{
    if (error)
        *error = QString::fromUtf8(why);
    return std::nullopt;
}

} // namespace

std::optional<Wave> parseWave(const QByteArray &bytes, QString *error)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE")
        return fail(error, "это не файл RIFF/WAVE");

    Wave wave;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= size) {
        const QByteArray id = bytes.sliced(at, 4);
        const qsizetype length = le32(data + at + 4);
        const qsizetype body = at + 8;
        if (length > size - body)
            return fail(error, "файл обрезан");
        if (id == "fmt ") {
            if (length < 16)
                return fail(error, "описание формата слишком короткое");
            if (le16(data + body) != 1)
                return fail(error, "звук сжат, а не записан в PCM");
            wave.channels = le16(data + body + 2);
            wave.sampleRate = static_cast<int>(le32(data + body + 4));
            wave.bitsPerSample = le16(data + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return fail(error, "звук идёт раньше описания формата");
            wave.samples = bytes.sliced(body, length);
            if (wave.channels < 1 || wave.sampleRate <= 0 ||
                (wave.bitsPerSample != 8 && wave.bitsPerSample != 16 && wave.bitsPerSample != 32))
                return fail(error, "неподдерживаемый формат звука");
            return wave;
        }
        at = body + length + (length & 1); // chunks are padded to even length
    }
    return fail(error, "в файле нет звука");
}

} // namespace desktop
