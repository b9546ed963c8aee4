#pragma once

class QApplication;

namespace matches {

/// Gives the application object its title, version information and icon.
void applyApplicationInfo(QApplication &app);

} // namespace matches
