#pragma once

#include "desktop/desktop.h"

#include <QString>

#include <optional>

namespace desktop {

/// Starts playing one PCM wave file once in the background through PulseAudio (a thread of its
/// own writes the samples; a program ending mid-sound cuts it short). Only a regular file of
/// at most kMaxSoundFileSize bytes is opened, without blocking, so a FIFO or a link to a
/// device can neither hang nor flood the program.
std::optional<SoundFailure> playWaveFile(const QString &wavPath);

/// Opens a wave file's stream on a thread of its own, for the next playWaveFile of the same
/// path: a program that knows its sound early opens it while it builds its window, and the
/// play finds it open, or why it cannot be, instead of opening it then. Nothing sounds before
/// the play.
void openWaveFileAhead(const QString &wavPath);

inline constexpr qint64 kMaxSoundFileSize = 64 * 1024 * 1024;

} // namespace desktop
