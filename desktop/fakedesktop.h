#pragma once

#include "desktop/desktop.h"

#include <QList>

#include <functional>

namespace desktop {

/// A desktop for tests: every box is answered at once and recorded, nothing is opened or
/// played, and sound can be made to fail.
class FakeDesktop final : public Desktop {
public:
    struct Box {
        BoxKind kind;
        QString title;
        QString text;
    };

    void showMessage(QWidget *parent, BoxKind kind, const QString &title,
                     const QString &text) override;
    void beep() override;
    bool open(QWidget *owner, const QString &target) override;
    std::optional<SoundFailure> playSound(const QString &wavPath) override;

    QList<Box> boxes;
    QStringList opened;
    QStringList played;
    int beeps = 0;
    /// Counts beeps that came right before a box, so a test can tell "beep, then warning".
    int beepsBeforeBoxes = 0;

    /// When set, playSound fails with this reason.
    std::optional<SoundFailure> soundFailure;
    /// Called while a box "is shown", as a nested event loop would run timers.
    std::function<void(const Box &)> onBox;

    void clear();

private:
    bool m_beepPending = false;
};

} // namespace desktop
