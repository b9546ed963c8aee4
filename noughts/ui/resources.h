#pragma once

#include <QString>

// The program's own pictures, compiled in under ":/noughts/".
namespace noughts::resources {

inline const QString kCrossPicture = QStringLiteral(":/noughts/KREST");
inline const QString kNoughtPicture = QStringLiteral(":/noughts/NOLIK");
inline const QString kIcon = QStringLiteral(":/noughts/icon.ico");

} // namespace noughts::resources
