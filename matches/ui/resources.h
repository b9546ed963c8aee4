#pragma once

#include <QString>

// The program's pictures, built into it by the artwork library.
namespace matches::resources {

inline const QString kIcon = QStringLiteral(":/matches/icon.ico");
inline const QString kPanelLeft = QStringLiteral(":/matches/panel_left.jpg");
inline const QString kPanelRight = QStringLiteral(":/matches/panel_right.jpg");
inline const QString kStripTop = QStringLiteral(":/matches/strip_top.jpg");
inline const QString kStripBottom = QStringLiteral(":/matches/strip_bottom.jpg");
inline const QString kBoard = QStringLiteral(":/matches/board.jpg");
inline const QString kMatchbox = QStringLiteral(":/matches/matchbox.jpg");
inline const QString kSettings = QStringLiteral(":/matches/settings.jpg");
inline const QString kRules = QStringLiteral(":/matches/rules.jpg");
inline const QString kAbout = QStringLiteral(":/matches/about.jpg");

/// The counter digit 0 to 5.
inline QString digit(int n)
{
    return QStringLiteral(":/matches/digit%1.jpg").arg(n);
}

} // namespace matches::resources
