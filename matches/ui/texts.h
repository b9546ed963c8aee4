#pragma once

#include <QString>

// Every text the program shows in a message, the winner label or its version information.
namespace matches::texts {

/// The application title: the task bar's text and the caption of every message box.
inline const QString kAppTitle = QStringLiteral("Тарвичи");

inline const QString kDataError = QStringLiteral("Ошибка в данных");

/// The error report of a field that holds no number; %1 is the field's text. The report adds
/// the closing full stop.
inline const QString kNotANumber = QStringLiteral("'%1' is not a valid floating point value");

/// Followed by the winner's name; the blank separates the two.
inline const QString kWinnerPrefix = QStringLiteral("Победил ");

inline const QString kVersion = QStringLiteral("1.1.3.1");
inline const QString kDescription = QStringLiteral("Тарвичи, однако");
inline const QString kComment =
    QStringLiteral("Правила игры: меню «Помощь», «Справка». Об авторах: «О программе».");

} // namespace matches::texts
