#include "formfixture.h"

#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui/xarlabel.h"

#include "desktop/widgets/announcer.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace plotter {
namespace {

QString lines(std::initializer_list<const char *> parts)
{
    QStringList all;
    for (const char *part : parts)
        all << QString::fromUtf8(part);
    return all.join(QLatin1Char('\r'));
}

const char *const kControls[] = {"ArgAText", "a", "ArgBText", "b",
                                 "ArgCText", "c", "ArgZText", "z"};

class Form1 : public FormFixture {
protected:
    void expectStartState()
    {
        EXPECT_EQ(form->selectedPosition(), kNoSelection);
        EXPECT_EQ(combo()->currentText(), QStringLiteral("Выбирай!"));
        for (const char *name : kControls)
            EXPECT_FALSE(child<QWidget>(name)->isVisible()) << name;
        for (const char *name : {"a", "b", "c", "z"})
            EXPECT_TRUE(field(name)->text().isEmpty()) << name;
        EXPECT_TRUE(form->xarText().isEmpty());
        EXPECT_TRUE(label("Xar")->text().isEmpty());
        EXPECT_EQ(blackPoints(), 0);
    }

    void expectOneBox(const QString &title, const QString &text)
    {
        ASSERT_EQ(desk.boxes.size(), 1);
        EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Plain);
        EXPECT_EQ(desk.boxes[0].title, title);
        EXPECT_EQ(desk.boxes[0].text, text);
    }

    QAction *action(const char *name) const { return child<QAction>(name); }
};

TEST_F(Form1, StartsWithNothingChosenAndTheFixedWindow)
{
    expectStartState();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Curvina v1.0"));
    EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(client()->size(), QSize(944, 493)) << "14160 x 7395 twips";
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a fixed border";
    EXPECT_GE(form->height(), 493 + form->menuBar()->height());
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(0, 0)) << "the frame, not the client area";
    // The screen has room for it: nothing scrolls, and the client area is all the window has.
    const auto *area = child<QScrollArea>("clientArea");
    EXPECT_EQ(area->size(), QSize(944, 493));
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus) << "no stop in the Tab chain";
    EXPECT_EQ(form->size(), QSize(944, 493 + form->menuBar()->height()));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(Form1, ListsTheSixFunctionsLetterForLetter)
{
    const QStringList expected = {
        QStringLiteral("y(x) = ax^2+bx+c (парабола)"),
        QStringLiteral("y(x) = bx+c(линейная функция)"),
        QStringLiteral("y(x) = b*sin(x) + ") + QChar(0x0441) + QStringLiteral(" (синусоида)"),
        QStringLiteral("y(x) = b*cos(x) + c (косинусоида)"),
        QStringLiteral("y(x) = b*1/x + c (гипербола)"),
        QStringLiteral("y(x) = ax^z+bx+c (степенная функция)"),
    };
    ASSERT_EQ(combo()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(combo()->itemText(i), expected[i]) << i;
    for (int i : {2, 3}) {
        const QString text = combo()->itemText(i);
        const QChar beforeName = text.at(text.lastIndexOf(QStringLiteral(" (")) - 1);
        EXPECT_EQ(beforeName, i == 2 ? QChar(0x0441) : QLatin1Char('c')) << i;
    }
}

TEST_F(Form1, ChoosingAKindShowsItsFieldsAndKeepsHiddenTexts)
{
    const struct {
        int position;
        bool a, b, c, z;
    } cases[] = {{5, true, true, true, true},   {0, true, true, true, false},
                 {1, false, true, true, false}, {2, false, true, true, false},
                 {3, false, true, true, false}, {4, false, true, true, false},
                 {5, true, true, true, true}};
    for (const auto &c : cases) {
        choose(c.position);
        const bool shown[] = {c.a, c.a, c.b, c.b, c.c, c.c, c.z, c.z};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(child<QWidget>(kControls[i])->isVisible(), shown[i])
                << kControls[i] << " at " << c.position;
        if (c.position == 5 && field("z")->text().isEmpty()) {
            type("a", QStringLiteral("7"));
            type("z", QStringLiteral("2"));
        }
    }
    EXPECT_EQ(field("a")->text(), QStringLiteral("7")) << "hidden, then shown again";
    EXPECT_EQ(field("z")->text(), QStringLiteral("2"));
}

TEST_F(Form1, TypingIntoTheListUndoesTheChoiceButKeepsTheText)
{
    choose(1);
    QLineEdit *edit = combo()->lineEdit();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(form->selectedPosition(), kNoSelection);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("y(x) = bx+c(линейная функция"));
    EXPECT_TRUE(field("b")->isVisible()) << "no choice leaves the fields as they are";
    type("b", QStringLiteral("2"));
    type("c", QStringLiteral("1"));
    click("Command1");
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(blackPoints(), 0);
}

TEST_F(Form1, BuildWithNothingChosenDoesNothing)
{
    click("Command1");
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(blackPoints(), 0);
    EXPECT_TRUE(form->xarText().isEmpty());
}

struct RefusalCase {
    const char *name;
    int position;
    const char *a, *b, *c, *z;
    bool badData; // "Ошибочные данные" rather than "Ошибка вычисления"
    const char *text; // the message
    const char *cleared;
    bool focusToB;
};

class Refusals : public Form1, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ShowTheMessageAndApplyTheFieldAction)
{
    const RefusalCase &r = GetParam();
    build(1, {}, QStringLiteral("1"), QStringLiteral("0"));
    const QString before = form->xarText();
    const int points = blackPoints();
    desk.clear();
    build(r.position, QString::fromUtf8(r.a), QString::fromUtf8(r.b), QString::fromUtf8(r.c),
          QString::fromUtf8(r.z));

    expectOneBox(r.badData ? texts::kBadDataTitle : texts::kCalcErrorTitle,
                 QString::fromUtf8(r.text));
    const std::pair<const char *, const char *> typed[] = {
        {"a", r.a}, {"b", r.b}, {"c", r.c}, {"z", r.z}};
    for (const auto &[name, text] : typed) {
        const bool cleared = r.cleared && qstrcmp(r.cleared, name) == 0;
        EXPECT_EQ(field(name)->text(), cleared ? QString() : QString::fromUtf8(text)) << name;
    }
    QWidget *expectedFocus =
        r.focusToB ? static_cast<QWidget *>(field("b")) : child<QWidget>("Command1");
    EXPECT_EQ(form->focusWidget(), expectedFocus);
    EXPECT_EQ(form->selectedPosition(), r.position) << "the choice stays";
    EXPECT_EQ(blackPoints(), points) << "nothing drawn";
    EXPECT_EQ(form->xarText(), before);
}

const RefusalCase kRefusals[] = {
    {"ParabolaMissingA", 0, "", "1", "1", "", false, "Один из параметров не введен", nullptr,
     false},
    {"PowerMissingZ", 5, "1", "1", "1", "", false, "Один из параметров не введен", nullptr, false},
    {"ParabolaZeroA", 0, "0", "1", "1", "", false, "a не может равняться нулю", "a", false},
    {"ParabolaZeroWithSeparator", 0, "0.0", "1", "1", "", false, "a не может равняться нулю", "a",
     false},
    {"LinearZeroB", 1, "", "0", "1", "", false,
     "b не может равняться 0, т.к. получается функция другого типа", "b", false},
    {"SineZeroB", 2, "", "0", "1", "", false,
     "b не может равняться 0, т.к. получается функция другого типа", "b", true},
    {"CosineZeroB", 3, "", "-0", "1", "", false,
     "b не может равняться 0, т.к. получается функция другого типа", "b", true},
    {"HyperbolaZeroB", 4, "", "0e3", "1", "", false,
     "b не может равняться 0, т.к. получается функция другого типа", "b", true},
    {"ParabolaBadA", 0, "два", "1", "1", "", true, "Проверьте правильность ввода данных", nullptr,
     false},
    {"ParabolaBlankA", 0, "   ", "1", "1", "", true, "Проверьте правильность ввода данных", nullptr,
     false},
    {"ParabolaBadBFailsAtTheFirstSample", 0, "1", "x", "1", "", true,
     "Проверьте правильность ввода данных", nullptr, false},
    {"LinearBadC", 1, "", "2", "1,5", "", true, "Проверьте правильность ввода данных", nullptr,
     false},
    {"PowerFractionalZ", 5, "1", "0", "0", "0.5", true, "Проверьте правильность ввода данных",
     nullptr, false},
    {"PowerZ15", 5, "1", "0", "0", "15", true, "Проверьте правильность ввода данных", nullptr,
     false},
    {"ParabolaHugeA", 0, "1e34", "0", "0", "", true, "Проверьте правильность ввода данных", nullptr,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Form1, HiddenFieldsAreNeitherCheckedNorRead)
{
    build(5, QStringLiteral("junk"), QStringLiteral("1"), QStringLiteral("1"),
          QStringLiteral("junk"));
    ASSERT_EQ(desk.boxes.size(), 1);
    desk.clear();
    choose(1);
    field("a")->clear();
    click("Command1");
    EXPECT_TRUE(desk.boxes.isEmpty()) << "an empty or bad a does not matter to the line";
    EXPECT_GT(blackPoints(), 0);
    EXPECT_EQ(field("z")->text(), QStringLiteral("junk"));
}

struct XarCase {
    const char *name;
    const char *separator;
    int position;
    const char *a, *b, *c, *z;
    QString expected;
};

class Characteristics : public FormFixture, public testing::WithParamInterface<XarCase> {
protected:
    void SetUp() override { open(QString::fromUtf8(GetParam().separator)); }
};

TEST_P(Characteristics, AreWrittenAfterACompleteSweep)
{
    const XarCase &x = GetParam();
    build(x.position, QString::fromUtf8(x.a), QString::fromUtf8(x.b), QString::fromUtf8(x.c),
          QString::fromUtf8(x.z));
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(form->xarText(), x.expected);
    EXPECT_EQ(label("Xar")->text(),
              QString(x.expected).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_GT(blackPoints(), 0);
}

const XarCase kXarCases[] = {
    {"ParabolaTwoZeros", ",", 0, "1", "-2", "-3", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(1;-4)", "a>0: Ветви направлены вверх", "Функция общего вида",
            "Пересечние графика с осью y:(0;-3)", "Нули функции:3 и -1"})},
    {"ParabolaDownward", ",", 0, "-0,5", "0", "+2,0", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(0;2)", "a<0: Ветви направлены вниз", "Функция является четной",
            "Пересечние графика с осью y:(0;+2,0)", "Нули функции:-2 и 2"})},
    {"ParabolaFractions", ",", 0, "2", "1", "-1", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(-0,25;-1,125)", "a>0: Ветви направлены вверх", "Функция общего вида",
            "Пересечние графика с осью y:(0;-1)", "Нули функции:0,5 и -1"})},
    {"ParabolaFractionsDot", ".", 0, "2", "1", "-1.0", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(-0.25;-1.125)", "a>0: Ветви направлены вверх", "Функция общего вида",
            "Пересечние графика с осью y:(0;-1.0)", "Нули функции:0.5 и -1"})},
    {"ParabolaOneZero", ".", 0, "1", "2", "1", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(-1;0)", "a>0: Ветви направлены вверх", "Функция общего вида",
            "Пересечние графика с осью y:(0;1)", "Ноль функции:-1"})},
    {"ParabolaNoZeros", ".", 0, "1", "0", "1", "",
     lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
            "Вершина параболы:(0;1)", "a>0: Ветви направлены вверх", "Функция является четной",
            "Пересечние графика с осью y:(0;1)", "Нулей функции нет"})},
    {"LinearGeneral", ",", 1, "", "2", "4", "",
     lines({"Функция:линейная", "График:прямая", "D(y):x - любое число", "Функция общего вида",
            "Ноль функции:-2", "Пересечение с осью y:(0;4)"})},
    {"LinearOdd", ".", 1, "", "2", "0", "",
     lines({"Функция:линейная", "График:прямая", "D(y):x - любое число", "Функция нечетная",
            "Ноль функции:0", "Пересечение с осью y:(0;0)"})},
    {"HyperbolaOdd", ".", 4, "", "3", "0", "",
     lines({"Функция - степенная", "График - гипербола", "D(y):X не равно нулю", "Функция нечетная",
            "Нулей функции нет", "Пересечение с осью y: нет"})},
    {"HyperbolaZero", ",", 4, "", "1", "2", "",
     lines({"Функция - степенная", "График - гипербола", "D(y):X не равно нулю",
            "Функция общего вида", "Ноль функции:-0,5", "Пересечение с осью y: нет"})},
    {"HyperbolaZeroDot", ".", 4, "", "1", "2", "",
     lines({"Функция - степенная", "График - гипербола", "D(y):X не равно нулю",
            "Функция общего вида", "Ноль функции:-0.5", "Пересечение с осью y: нет"})},
    {"Sine", ".", 2, "", "1", "0", "", texts::kTrigNotice},
    {"Cosine", ",", 3, "", "2,5", "-1", "", texts::kTrigNotice},
    {"Power", ".", 5, "0", "2", "1", "3", texts::kPowerNotice},
};

INSTANTIATE_TEST_SUITE_P(Cases, Characteristics, testing::ValuesIn(kXarCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Form1, CharacteristicsComeFromTheCheckedCoefficientsNotTheFields)
{
    // The fields hold other texts than the build read; the characteristics follow the build.
    choose(0);
    type("a", QStringLiteral("junk"));
    type("c", QStringLiteral("7"));
    Coefficients checked;
    checked.texts = {"1", "-2", "-3", ""};
    checked.a = 1;
    checked.b = -2;
    checked.c = -3;
    ASSERT_TRUE(form->XarPar(checked));
    EXPECT_EQ(
        form->xarText(),
        lines({"Функция - степенная", "График - парабола", "D(y):X - любое число",
               "Вершина параболы:(1;-4)", "a>0: Ветви направлены вверх", "Функция общего вида",
               "Пересечние графика с осью y:(0;-3)", "Нули функции:3 и -1"}));
    checked.texts.c = "+4,0";
    checked.b = 2;
    checked.c = 4;
    ASSERT_TRUE(form->XarLine(checked));
    EXPECT_TRUE(
        form->xarText().endsWith(QStringLiteral("Ноль функции:-2\rПересечение с осью y:(0;+4,0)")));
    checked.c = 0;
    ASSERT_TRUE(form->XarHyper(checked));
    EXPECT_TRUE(form->xarText().contains(QStringLiteral("Нулей функции нет")));
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(Form1, ALongCWithoutBlanksIsBrokenRatherThanCut)
{
    // 40 characters without a blank: a label would run them past the window's edge.
    const QString longC = QStringLiteral("0.") + QString(37, QLatin1Char('0')) + QLatin1Char('1');
    ASSERT_EQ(longC.size(), 40);
    for (int position : {0, 1}) {
        build(position, QStringLiteral("1"), QStringLiteral("2"), longC);
        ASSERT_TRUE(desk.boxes.isEmpty()) << position;
        ASSERT_TRUE(form->xarText().contains(longC)) << position;
        const auto *xar = form->findChild<XarLabel *>(QStringLiteral("Xar"));
        ASSERT_NE(xar, nullptr);
        const QStringList shown = xar->shownLines();
        EXPECT_EQ(shown.join(QString()), QString(xar->text()).remove(QLatin1Char('\n')))
            << "every character is shown, in order";
        const QFontMetricsF metrics(xar->font());
        for (const QString &line : shown)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), xar->contentsRect().width())
                << line.toStdString();
        EXPECT_GT(shown.size(), form->xarText().count(QLatin1Char('\r')) + 1)
            << "the long line was broken";
        EXPECT_LE(xar->geometry().right(), client()->width()) << "the label stays in the window";
    }
}

TEST_F(Form1, PowerNoticeEndsWithOneCarriageReturn)
{
    build(5, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("14"));
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_TRUE(form->xarText().endsWith(QLatin1Char('\r')));
    EXPECT_FALSE(form->xarText().endsWith(QStringLiteral("\r\r")));
}

TEST_F(Form1, OverflowInTheCharacteristicsKeepsTheCurveAndTheOldText)
{
    build(1, {}, QStringLiteral("2"), QStringLiteral("4"));
    const QString before = form->xarText();
    const int linePoints = blackPoints();
    desk.clear();
    build(0, QStringLiteral("1"), QStringLiteral("1e30"), QStringLiteral("1"));
    expectOneBox(texts::kBadDataTitle, texts::kBadData);
    EXPECT_EQ(form->xarText(), before);
    EXPECT_GT(blackPoints(), linePoints) << "the parabola was drawn";
}

TEST_F(Form1, LinearZeroOverflowLeavesTheFirstFourLines)
{
    build(1, {}, QStringLiteral("1e-30"), QStringLiteral("1e30"));
    expectOneBox(texts::kBadDataTitle, texts::kBadData);
    EXPECT_EQ(form->xarText(), lines({"Функция:линейная", "График:прямая", "D(y):x - любое число",
                                      "Функция четная"}));
}

TEST_F(Form1, ASweepThatFailsMidwayKeepsThePointsDrawn)
{
    build(0, QStringLiteral("2e33"), QStringLiteral("2e35"), QStringLiteral("0"));
    expectOneBox(texts::kBadDataTitle, texts::kBadData);
    EXPECT_GT(blackPoints(), 0);
    EXPECT_TRUE(form->xarText().isEmpty());
}

TEST_F(Form1, WindowUsesItsDecimalSeparator)
{
    build(1, {}, QStringLiteral("1,5"), QStringLiteral("0"));
    expectOneBox(texts::kBadDataTitle, texts::kBadData); // the dot window refuses a comma
    open(QStringLiteral(","));
    desk.clear();
    build(1, {}, QStringLiteral("1,5"), QStringLiteral("0"));
    EXPECT_TRUE(desk.boxes.isEmpty());
}

// The pixel of the client area where a point given in twips is set at 100 %.
QPoint pixelOf(double X, double Y)
{
    return {static_cast<int>(X / 15), static_cast<int>(Y / 15)};
}

TEST_F(Form1, CurvesAddUpAndSurviveRepaints)
{
    // y = x + 5 passes (2, 7); y = -x passes (2, -2).
    build(1, {}, QStringLiteral("1"), QStringLiteral("5"));
    const QString first = form->xarText();
    build(1, {}, QStringLiteral("-1"), QStringLiteral("0"));
    EXPECT_NE(form->xarText(), first) << "the second function's characteristics";
    const QPoint onFirst = pixelOf(3600 + 2 * 232, 3600 - 7 * 232);
    const QPoint onSecond = pixelOf(3600 + 2 * 232, 3600 + 2 * 232);
    const QPoint offBoth = pixelOf(3600 + 2 * 232, 3600 - 3 * 232);
    for (int paint = 0; paint < 2; ++paint) {
        client()->repaint(); // as when the window is uncovered
        const QImage shown = client()->grab().toImage();
        EXPECT_EQ(shown.pixel(onFirst), qRgb(0, 0, 0)) << "paint " << paint;
        EXPECT_EQ(shown.pixel(onSecond), qRgb(0, 0, 0)) << "paint " << paint;
        EXPECT_NE(shown.pixel(offBoth), qRgb(0, 0, 0)) << "paint " << paint;
    }
}

TEST_F(Form1, EveryPaintDrawsTheTicksAndTheAxes)
{
    const QImage shown = client()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    int xTicks = 0, yTicks = 0;
    for (int i = 115; i <= 7080; i += 232) {
        // Above and below the x axis, where only a tick is black.
        xTicks += shown.pixel(pixelOf(i, 3560)) == black && shown.pixel(pixelOf(i, 3640)) == black;
    }
    for (int i = 120; i <= 7080; i += 232)
        yTicks += shown.pixel(pixelOf(3560, i)) == black && shown.pixel(pixelOf(3640, i)) == black;
    EXPECT_EQ(xTicks, 31);
    EXPECT_EQ(yTicks, 31);
    EXPECT_NE(shown.pixel(pixelOf(115 + 116, 3560)), black) << "nothing between the ticks";
    EXPECT_EQ(shown.pixel(pixelOf(3600, 1000)), black) << "the y axis";
    EXPECT_EQ(shown.pixel(pixelOf(1000, 3600)), black) << "the x axis";
    EXPECT_EQ(shown.pixel(pixelOf(120, 1000)), black) << "the frame";
    EXPECT_EQ(shown.pixel(pixelOf(7080, 1000)), black) << "the frame";
}

TEST_F(Form1, ClearBringsBackTheStartStateInTheTopLeftCorner)
{
    form->mistlabClick();
    build(5, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"));
    ASSERT_GT(blackPoints(), 0);
    form->move(200, 150);
    click("Command2");
    expectStartState();
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_TRUE(form->developerBox()->isVisible()) << "the developer box is not affected";
    const QImage shown = client()->grab().toImage();
    EXPECT_EQ(shown.pixel(pixelOf(3560, 120)), qRgb(0, 0, 0)) << "the ticks are back";
}

TEST_F(Form1, CharacteristicsAreSaidAndReachedByTabOnceWrittenAndLeftWhenCleared)
{
    QLabel *xar = label("Xar");
    EXPECT_EQ(xar->focusPolicy(), Qt::NoFocus) << "nothing to read yet";
    build(1, QString(), QStringLiteral("2"), QStringLiteral("4"), QString());
    ASSERT_FALSE(xar->text().isEmpty());
    desktop::widgets::flushAnnouncements();
    auto *announcer = form->findChild<QWidget *>(QStringLiteral("desktop_widgets_announcer"));
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(announcer->accessibleName(), xar->text());

    // Tab reaches it after the buttons, Shift+Tab goes back to them.
    child<QWidget>("Command2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), xar);
    QTest::keyClick(xar, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>("Command2"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), xar);
    click("Command2");
    EXPECT_TRUE(xar->text().isEmpty());
    EXPECT_EQ(xar->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QApplication::focusWidget(), xar);
}

TEST_F(Form1, MenuCommandsHaveTheirCaptionsAndShortcuts)
{
    const QList<QAction *> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("График"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("About"));
    const struct {
        const char *name;
        const char *caption;
        const char *keys;
        int menu;
    } items[] = {{"exit", "Выход", "Ctrl+C", 0},
                 {"what", "Справка", "Ctrl+X", 1},
                 {"proj", "О программе", "Ctrl+J", 1},
                 {"mistlab", "О разработчике", "Ctrl+H", 1}};
    for (const auto &item : items) {
        QAction *a = action(item.name);
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(item.keys)));
        EXPECT_TRUE(menus[item.menu]->menu()->actions().contains(a)) << item.name;
    }
}

TEST_F(Form1, HelpAndAboutShowTheirBoxes)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    click("Command2"); // the focus on a button, where Ctrl+X is no cut
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier);
    expectOneBox(QStringLiteral("Справка"),
                 QStringLiteral("Введите все значения в соответствующие поля и нажмите кнопку "
                                "<Строить!>. Для очищения нажмите кнопку <Стереть>. И всё!"));
    desk.clear();
    QTest::keyClick(form.get(), Qt::Key_J, Qt::ControlModifier);
    expectOneBox(QStringLiteral("Curvina v1.0"),
                 QStringLiteral("Программа строит графики функций, изучаемые в школьной "
                                "программе, и проводит их полную характеристику"));
}

TEST_F(Form1, DeveloperBoxDoesNotBlockAndComesOnce)
{
    action("mistlab")->trigger();
    TForm2 *box = form->developerBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Разработчик..."));
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->size(), QSize(312, 225)) << "4680 x 3375 twips";
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box->findChildren<QLabel *>().size(), 5);
    EXPECT_TRUE(box->findChild<QLabel *>(QStringLiteral("Label5"))
                    ->text()
                    .endsWith(QStringLiteral("(Туда и замеченные баги слать надо)")));
    EXPECT_FALSE(box->windowIcon().isNull());

    build(1, {}, QStringLiteral("1"), QStringLiteral("0"));
    EXPECT_GT(blackPoints(), 0) << "the main window works with the box open";
    box->close();
    action("mistlab")->trigger();
    EXPECT_EQ(form->developerBox(), box) << "loaded once, shown again";
    EXPECT_TRUE(box->isVisible());
}

TEST_F(Form1, DeveloperNameIsInABoldSansWhereComicSansIsMissing)
{
    form->mistlabClick();
    const auto *name = form->developerBox()->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(name, nullptr);
    const QFontInfo shown(name->font());
    EXPECT_TRUE(shown.bold());
    EXPECT_TRUE(shown.italic());
    EXPECT_DOUBLE_EQ(name->font().pointSizeF(), 15.75);
    if (!QFontDatabase::hasFamily(QStringLiteral("Comic Sans MS"))) {
        EXPECT_TRUE(shown.family().startsWith(QStringLiteral("URW Gothic")))
            << shown.family().toStdString();
    }
    // The name stands in its label, not cut at either side.
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->width());
}

TEST_F(Form1, ProgramEndsWhenTheLastWindowCloses)
{
    // The application's own loop, which ends by itself once no window is open.
    form->mistlabClick();
    bool runningWithTheBoxOpen = false;
    QTimer::singleShot(0, form.get(), [this] { action("exit")->trigger(); });
    QTimer::singleShot(50, form.get(), [&] {
        runningWithTheBoxOpen = !form->isVisible() && form->developerBox()->isVisible();
        form->developerBox()->close();
    });
    QTimer::singleShot(5000, qApp, [] { qApp->exit(2); }); // did not end
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_TRUE(runningWithTheBoxOpen) << "closing the main window leaves the developer box";
}

} // namespace
} // namespace plotter
