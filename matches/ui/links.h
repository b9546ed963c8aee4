#pragma once

#include <QString>

// The maker's addresses behind the about box's two link labels, which also show them.
namespace matches::links {

inline const QString kMailAddress = QStringLiteral("tarvichi@example.org");
inline const QString kWebAddress = QStringLiteral("https://www.example.org/tarvichi/");

} // namespace matches::links
