#pragma once

#include <QString>

class QApplication;

namespace matches {

/// The name the desktop knows the program by: the X11 window class, equal to the desktop
/// entry's StartupWMClass, and the entry's id. Captions and box titles come from texts.h.
inline const QString kClassName = QStringLiteral("tarvichi");
inline const QString kDesktopId = QStringLiteral("org.vandrel.tarvichi");

/// Gives the application object its version information and icon.
void applyApplicationInfo(QApplication &app);

} // namespace matches
