#pragma once

#include <QString>

// Every text the plotter writes or shows besides the captions of its forms.
namespace plotter::texts {

inline const QString kComboPrompt = QStringLiteral("Выбирай!");
// The screen reader's name of the window's contents where a small screen makes them scroll.
inline const QString kClientAreaName = QStringLiteral("Содержимое окна");

// Refusals of the build command.
inline const QString kCalcErrorTitle = QStringLiteral("Ошибка вычисления");
inline const QString kMissingValue = QStringLiteral("Один из параметров не введен");
inline const QString kZeroA = QStringLiteral("a не может равняться нулю");
inline const QString kZeroB =
    QStringLiteral("b не может равняться 0, т.к. получается функция другого типа");
inline const QString kBadDataTitle = QStringLiteral("Ошибочные данные");
inline const QString kBadData = QStringLiteral("Проверьте правильность ввода данных");

// The help and about commands.
inline const QString kHelpTitle = QStringLiteral("Справка");
inline const QString kHelp = QStringLiteral(
    "Введите все значения в соответствующие поля и нажмите кнопку <Строить!>. Для очищения "
    "нажмите кнопку <Стереть>. И всё!");
inline const QString kAboutTitle = QStringLiteral("Curvina v1.0");
inline const QString kAbout = QStringLiteral("Программа строит графики функций, изучаемые в "
                                             "школьной программе, и проводит их полную "
                                             "характеристику");

// The characteristics; lines are joined by a single carriage return.
inline const QChar kLineBreak = QLatin1Char('\r');

inline const QString kPowerKind = QStringLiteral("Функция - степенная");
inline const QString kParabolaGraph = QStringLiteral("График - парабола");
inline const QString kParabolaDomain = QStringLiteral("D(y):X - любое число");
inline const QString kVertexOpen = QStringLiteral("Вершина параболы:(");
inline const QString kVertexSeparator = QStringLiteral(";");
inline const QString kClose = QStringLiteral(")");
inline const QString kUpward = QStringLiteral("a>0: Ветви направлены вверх");
inline const QString kDownward = QStringLiteral("a<0: Ветви направлены вниз");
inline const QString kParabolaEven = QStringLiteral("Функция является четной");
inline const QString kGeneral = QStringLiteral("Функция общего вида");
inline const QString kParabolaCrossing = QStringLiteral("Пересечние графика с осью y:(0;");
inline const QString kZeros = QStringLiteral("Нули функции:");
inline const QString kZerosAnd = QStringLiteral(" и ");
inline const QString kZero = QStringLiteral("Ноль функции:");
inline const QString kNoZeros = QStringLiteral("Нулей функции нет");

inline const QString kLinearKind = QStringLiteral("Функция:линейная");
inline const QString kLinearGraph = QStringLiteral("График:прямая");
inline const QString kLinearDomain = QStringLiteral("D(y):x - любое число");
inline const QString kLinearEven = QStringLiteral("Функция четная");
inline const QString kOdd = QStringLiteral("Функция нечетная");
inline const QString kLinearCrossing = QStringLiteral("Пересечение с осью y:(0;");

inline const QString kHyperbolaGraph = QStringLiteral("График - гипербола");
inline const QString kHyperbolaDomain = QStringLiteral("D(y):X не равно нулю");
inline const QString kNoCrossing = QStringLiteral("Пересечение с осью y: нет");

inline const QString kTrigNotice =
    QStringLiteral("Данный график функции в школьной программе является демонстрационным и "
                   "его характеристика не изучается");
inline const QString kPowerNotice =
    QStringLiteral("Эта функция является пробной и создана лишь для того, чтобы показать как "
                   "меняется ее график в зависимости от z\r");

} // namespace plotter::texts
