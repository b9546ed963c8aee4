#pragma once

#include <QKeyEvent>

namespace noughts_demo {

/// A key that only changes what other keys mean (Shift, Ctrl, Alt, AltGr, the locks...): held
/// on its own it asks for nothing, and the key that follows it may belong to the desktop
/// (Alt+F4).
inline bool isModifierKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    case Qt::Key_unknown:
        // A key the toolkit cannot name and that types nothing is a level or group shift.
        return event.text().isEmpty();
    default:
        return false;
    }
}

} // namespace noughts_demo
