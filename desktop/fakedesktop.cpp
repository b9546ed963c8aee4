#include "desktop/fakedesktop.h"

namespace desktop {

void FakeDesktop::showMessage(QWidget *, BoxKind kind, const QString &title, const QString &text)
{
    if (m_beepPending)
        ++beepsBeforeBoxes;
    m_beepPending = false;
    boxes.append({kind, title, text});
    if (onBox)
        onBox(boxes.last());
}

void FakeDesktop::beep()
{
    ++beeps;
    m_beepPending = true;
}

bool FakeDesktop::open(QWidget *, const QString &target)
{
    opened.append(target);
    return true;
}

std::optional<SoundFailure> FakeDesktop::playSound(const QString &wavPath)
{
    if (soundFailure)
        return soundFailure;
    played.append(wavPath);
    return std::nullopt;
}

void FakeDesktop::clear()
{
    boxes.clear();
    opened.clear();
    played.clear();
    beeps = 0;
    beepsBeforeBoxes = 0;
    m_beepPending = false;
}

} // namespace desktop
