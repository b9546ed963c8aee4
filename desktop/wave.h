#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace desktop {

/// The PCM content of a RIFF/WAVE file.
struct Wave {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    QByteArray samples;
};

/// Reads uncompressed PCM (8, 16 or 32 bits) out of a wave file's bytes; anything else
/// gives nothing and the reason in error.
std::optional<Wave> parseWave(const QByteArray &bytes, QString *error = nullptr);

} // namespace desktop
