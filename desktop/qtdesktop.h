#pragma once

#include "desktop/desktop.h"

#include <functional>
#include <memory>

class QDialog;

namespace desktop {

/// Plays a wave file, and opens one ahead; see playWaveFile and openWaveFileAhead in
/// desktop/sound.h, the ones that PulseAudio backs.
using SoundPlayer = std::function<std::optional<SoundFailure>(const QString &wavPath)>;
using SoundOpener = std::function<void(const QString &wavPath)>;

/// The real platform: modal boxes and the beep of Qt Widgets, QDesktopServices (xdg-open) for
/// links, and sound through the player it is given, so that only a program that plays sound
/// links a sound library. Without a player every sound fails with NoDevice.
class QtDesktop final : public Desktop {
public:
    explicit QtDesktop(SoundPlayer player = {}, SoundOpener opener = {});

    void showMessage(QWidget *parent, BoxKind kind, const QString &title,
                     const QString &text) override;
    void beep() override;
    bool open(QWidget *owner, const QString &target) override;
    std::optional<SoundFailure> playSound(const QString &wavPath) override;
    void openSoundAhead(const QString &wavPath) override;

private:
    SoundPlayer m_player;
    SoundOpener m_opener;
};

/// The message box showMessage runs, laid out, sized and placed but not shown: fixed at its
/// size, no wider than the screen's available area (a longer line wraps), wide enough for
/// its title, centred on the parent's window or, without one, on the screen.
std::unique_ptr<QDialog> makeMessageBox(QWidget *parent, BoxKind kind, const QString &title,
                                        const QString &text);

} // namespace desktop
