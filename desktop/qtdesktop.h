#pragma once

#include "desktop/desktop.h"

namespace desktop {

/// The real platform: modal boxes and the beep of Qt Widgets, QDesktopServices (xdg-open) for links,
/// Qt Multimedia for sound.
class QtDesktop final : public Desktop {
public:
    void showMessage(QWidget *parent, BoxKind kind, const QString &title,
                     const QString &text) override;
    void beep() override;
    bool open(QWidget *owner, const QString &target) override;
    std::optional<QString> playSound(const QString &wavPath) override;
};

} // namespace desktop
