#pragma once

#include <QString>

namespace noughts_demo::texts {

inline const QString kApplicationTitle = QStringLiteral("Tavrin v0.69");

// Result label above the board.
inline const QString kHumanWonText = QStringLiteral("Вы победили");
inline const QString kComputerWonText = QStringLiteral("Вы проиграли");
inline const QString kDrawText = QStringLiteral("Ничья");

// The maker's addresses behind the link labels "Сайт: " and "e-mail: ".
inline const QString kSiteAddress = QStringLiteral("http://www.example.org");
inline const QString kMailAddress = QStringLiteral("info@example.org");
inline const QString kSiteCaptionPrefix = QStringLiteral("Сайт: ");
inline const QString kMailCaptionPrefix = QStringLiteral("e-mail: ");
inline const QString kMailLinkPrefix = QStringLiteral("mailto:");

// A cell picture that cannot be read; %1 is the file's full path.
inline const QString kPictureFailedText = QStringLiteral(
    "Не удалось прочитать картинку:\n%1\n\nИгра продолжается, клетки показаны без неё.");

// What a screen reader says of a cell: "ряд 1, столбец 2: крестик".
inline const QString kCellEmpty = QStringLiteral("пусто");
inline const QString kCellCross = QStringLiteral("крестик");
inline const QString kCellNought = QStringLiteral("нолик");
inline const QString kCellClosed = QStringLiteral("закрыто");
inline QString cellName(int row, int column, const QString &content)
{
    return QStringLiteral("ряд %1, столбец %2: %3").arg(row).arg(column).arg(content);
}

// A mark as it is placed, the player's or the computer's: "нолик: ряд 1, столбец 3".
inline QString markPlaced(int row, int column, const QString &mark)
{
    return QStringLiteral("%3: ряд %1, столбец %2").arg(row).arg(column).arg(mark);
}

// Names a screen reader gives the two memos.
inline const QString kGameMemoName = QStringLiteral("Об игре");
inline const QString kSplashMemoName = QStringLiteral("О программе");

} // namespace noughts_demo::texts
