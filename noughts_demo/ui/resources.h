#pragma once

#include <QString>

namespace noughts_demo {

// Built into the program.
inline const QString kIconResource = QStringLiteral(":/noughts_demo/icon.ico");

// Read from the working folder at every load, never cached.
inline const QString kPictureFolder = QStringLiteral("img");
inline const QString kCrossPicture = QStringLiteral("krest.bmp");
inline const QString kNoughtPicture = QStringLiteral("nol.bmp");
inline const QString kEmptyPicture = QStringLiteral("Pust.bmp");

} // namespace noughts_demo
