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

/// What a screen reader says for the counter of a box: "Коробок 3: 4 спички".
inline QString counterName(int box, int count)
{
    // Russian plural forms: 1, 21 спичка; 2-4, 22-24 спички; 0, 5-20, 25 спичек.
    const int tens = count % 100, ones = count % 10;
    const char16_t *noun = u"спичек";
    if (ones == 1 && tens != 11)
        noun = u"спичка";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        noun = u"спички";
    return QStringLiteral("Коробок %1: %2 %3").arg(box).arg(count).arg(QString::fromUtf16(noun));
}

/// The computer's move as a screen reader says it: "Компьютер взял 2 спички из коробка 3".
inline QString computerTook(int count, int box)
{
    // The accusative plural: 1, 21 спичку; 2-4, 22-24 спички; 5-20, 25 спичек.
    const int tens = count % 100, ones = count % 10;
    const char16_t *noun = u"спичек";
    if (ones == 1 && tens != 11)
        noun = u"спичку";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        noun = u"спички";
    return QStringLiteral("Компьютер взял %1 %2 из коробка %3")
        .arg(count)
        .arg(QString::fromUtf16(noun))
        .arg(box);
}

/// A player's field or button as a screen reader names it: its caption and the player's,
/// since both panels carry the same captions ("Номер коробка, Игрок 1").
inline QString playerControlName(const QString &caption, const QString &player)
{
    return QStringLiteral("%1, %2").arg(caption, player);
}

/// The read-only memos of the rules and about dialogs.
inline const QString kRulesMemoName = QStringLiteral("Правила игры");
inline const QString kCreditsMemoName = QStringLiteral("Об авторах");

inline const QString kVersion = QStringLiteral("1.1.3.1");
inline const QString kDescription = QStringLiteral("Тарвичи, однако");
inline const QString kComment =
    QStringLiteral("Правила игры: меню «Помощь», «Справка». Об авторах: «О программе».");

} // namespace matches::texts
