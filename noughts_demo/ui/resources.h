#pragma once

#include <QString>

namespace noughts_demo {

// Built into the program: the window icon at each size it is drawn at, "<size>.png".
inline const QString kWindowIconFolder = QStringLiteral(":/noughts_demo/window/");
inline constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64};

// Read from the working folder at every load, never cached.
inline const QString kPictureFolder = QStringLiteral("img");
inline const QString kCrossPicture = QStringLiteral("krest.bmp");
inline const QString kNoughtPicture = QStringLiteral("nol.bmp");
inline const QString kEmptyPicture = QStringLiteral("Pust.bmp");

} // namespace noughts_demo
