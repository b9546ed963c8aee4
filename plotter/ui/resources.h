#pragma once

#include <QString>

namespace plotter {

inline const QString kIconPath = QStringLiteral(":/plotter/icon.ico");

} // namespace plotter
