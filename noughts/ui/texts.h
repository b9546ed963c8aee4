#pragma once

#include <QString>

// Every text the program shows in a box or writes into a control at run time.
namespace noughts::texts {

inline const QString kAppTitle = QStringLiteral("Гридаль v1.6");

inline const QString kStart = QStringLiteral("СТАРТ");
inline const QString kStop = QStringLiteral("СТОП");

inline const QString kCrossesWon = QStringLiteral("Победили крестики");
inline const QString kNoughtsWon = QStringLiteral("Победили нолики");
inline const QString kDraw = QStringLiteral("Ничья");

inline const QString kRules =
    QStringLiteral("Правила этой игры не знает, по-моему, только абориген,\n"
                   "но форма обязывает, поэтому скажу. Цель: поставить подряд\n"
                   "три крестика или нолика(в зависимости кем играешь) по диагонали\n"
                   "или по вертикали, или по горизонтали. Сделавший это считается\n"
                   "победителем и вообще реальным чуваком");

// What a screen reader says of the board and its cells.
inline const QString kBoardName = QStringLiteral("Игровое поле");
inline const QString kCellCross = QStringLiteral("крестик");
inline const QString kCellNought = QStringLiteral("нолик");
inline const QString kCellEmpty = QStringLiteral("пусто");
inline QString cellName(int row, int column, const QString &content)
{
    return QStringLiteral("ряд %1, столбец %2: %3").arg(row).arg(column).arg(content);
}
// A mark as it is placed, the player's or the computer's: "нолик: ряд 1, столбец 3".
inline QString markPlaced(int row, int column, const QString &mark)
{
    return QStringLiteral("%3: ряд %1, столбец %2").arg(row).arg(column).arg(mark);
}
// The about box's memo, as a screen reader names it.
inline const QString kAboutMemoName = QStringLiteral("Сведения о программе");

// The maker's addresses behind the about box's link labels.
inline const QString kMakerMail = QStringLiteral("gridal@example.org");
inline const QString kMakerSite = QStringLiteral("www.example.org/gridal");
inline const QString kMailLink = QStringLiteral("mailto:") + kMakerMail;
inline const QString kSiteLink = QStringLiteral("http://") + kMakerSite;
inline const QString kMailPrefix = QStringLiteral("e-mail: ");
inline const QString kSitePrefix = QStringLiteral("Сайт: ");

// Start-up failure (the pictures are compiled in, so this means a broken build).
inline const QString kPictureUnreadable = QStringLiteral("Не удаётся прочитать рисунок %1");

} // namespace noughts::texts
