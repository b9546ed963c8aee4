#pragma once

class QCoreApplication;

namespace matches {

/// Gives the application object its title and version information.
void applyApplicationInfo(QCoreApplication &app);

} // namespace matches
