// The main window and the about box, driven by real mouse presses on the offscreen platform.
#include "ui/tform1.h"
#include "ui/tform2.h"

#include "controls.h"
#include "../model/boards.h"

#include "desktop/fakedesktop.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace noughts {
namespace {

using desktop::BoxKind;
using testing::cellsOf;
using testing::control;

// Draws handed out in a loop; the computer's random cells in a test are whatever it lists.
class CyclingRandom final : public common::RandomSource {
public:
    void reseed(std::uint32_t) override { m_at = 0; }
    std::uint32_t next() override
    {
        if (draws.empty())
            return 0;
        return draws[m_at++ % draws.size()];
    }
    std::vector<std::uint32_t> draws;

private:
    std::size_t m_at = 0;
};

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // A real press at client pixel (x, y), routed by the toolkit like one from the mouse.
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = ClientArea->mapTo(&form, QPoint(x, y));
        QTest::mousePress(form.windowHandle(), button, {}, at);
        QTest::mouseRelease(form.windowHandle(), button, {}, at);
    }
    // Presses the middle of cell (row, column), both 1..3.
    void pressCell(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        press((column - 1) * 120 + 60, (row - 1) * 120 + 60, button);
    }
    void twoPlayers()
    {
        N4->trigger();
        N1->trigger();
    }
    QImage grabClient() { return ClientArea->grab().toImage(); }

    desktop::FakeDesktop desk;
    CyclingRandom random;
    TForm1 form{desk, random, [] { return std::int64_t{99}; }};
    QWidget *ClientArea = control<QWidget>(form, "ClientArea");
    QMenuBar *MainMenu1 = control<QMenuBar>(form, "MainMenu1");
    QAction *N1 = control<QAction>(form, "N1");
    QMenu *N2 = control<QMenu>(form, "N2");
    QAction *N3 = control<QAction>(form, "N3");
    QAction *N4 = control<QAction>(form, "N4");
    QMenu *N5 = control<QMenu>(form, "N5");
    QAction *N6 = control<QAction>(form, "N6");
    QAction *N7 = control<QAction>(form, "N7");
    QMenu *N8 = control<QMenu>(form, "N8");
    QAction *N9 = control<QAction>(form, "N9");
    QAction *N10 = control<QAction>(form, "N10");
};

TEST_F(Form1Test, StartsWithAFixedGridAndTheMenuBarAsDesigned)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Гридаль v1.6"));
    EXPECT_EQ(ClientArea->size(), QSize(360, 360));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window is not resizable";
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    const QList<QAction *> bar = MainMenu1->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0], N1);
    EXPECT_EQ(N1->menu(), nullptr) << "start/stop is a command on the bar itself";
    EXPECT_EQ(N1->text(), QStringLiteral("СТАРТ"));
    EXPECT_EQ(bar[1], N2->menuAction());
    EXPECT_EQ(bar[1]->text(), QStringLiteral("Опции"));
    EXPECT_EQ(bar[2], N5->menuAction());
    EXPECT_EQ(bar[2]->text(), QStringLiteral("Выбор игрока"));
    EXPECT_EQ(bar[3], N8->menuAction());
    EXPECT_EQ(bar[3]->text(), QStringLiteral("?"));
    EXPECT_EQ(N2->actions(), (QList<QAction *>{N3, N4}));
    EXPECT_EQ(N5->actions(), (QList<QAction *>{N6, N7}));
    EXPECT_EQ(N8->actions(), (QList<QAction *>{N9, N10}));
    for (QAction *item : {N1, bar[1], bar[2], bar[3]})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(N3->isChecked());
    EXPECT_FALSE(N4->isChecked());
    EXPECT_TRUE(N6->isChecked());
    EXPECT_FALSE(N7->isChecked());

    const QImage grid = grabClient();
    for (QPoint p : {QPoint(60, 60), QPoint(180, 300), QPoint(300, 180)})
        EXPECT_EQ(grid.pixelColor(p), QColor(Qt::white));
}

TEST_F(Form1Test, RadioItemsMoveTheirCheckAndStoreTheChoice)
{
    N4->trigger();
    EXPECT_TRUE(N4->isChecked());
    EXPECT_FALSE(N3->isChecked());
    EXPECT_EQ(form.game().Opponent, kTwoPlayers);
    N7->trigger();
    EXPECT_FALSE(N6->isChecked());
    EXPECT_EQ(form.game().HumanSide, kHumanCrosses);
    N3->trigger();
    N6->trigger();
    EXPECT_EQ(form.game().Opponent, kAgainstComputer);
    EXPECT_EQ(form.game().HumanSide, kHumanNoughts);
    EXPECT_TRUE(N3->isChecked() && N6->isChecked());
}

struct ClickCase {
    const char *name;
    int x, y;
    Qt::MouseButton button;
    const char *after; // the board once crosses have had the one click
};

void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClickMapping : public Form1Test, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickMapping, PixelPicksTheCellOrIsIgnored)
{
    twoPlayers();
    ASSERT_EQ(cellsOf(form.game()), ".........");
    press(GetParam().x, GetParam().y, GetParam().button);
    EXPECT_EQ(cellsOf(form.game()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ClickMapping,
    ::testing::Values(ClickCase{"X119FallsInColumn1", 119, 200, Qt::LeftButton, "...X....."},
                      ClickCase{"X120FallsInColumn2", 120, 200, Qt::LeftButton, "....X...."},
                      ClickCase{"Y119FallsInRow1", 200, 119, Qt::LeftButton, ".X......."},
                      ClickCase{"Y120FallsInRow2", 200, 120, Qt::LeftButton, "....X...."},
                      ClickCase{"FirstPlayingPixel", 1, 1, Qt::LeftButton, "X........"},
                      ClickCase{"LastPixel", 359, 359, Qt::LeftButton, "........X"},
                      ClickCase{"LeftColumnIgnored", 0, 60, Qt::LeftButton, "........."},
                      ClickCase{"LeftColumnLowerCellIgnored", 0, 300, Qt::LeftButton, "........."},
                      ClickCase{"TopRowIgnored", 60, 0, Qt::LeftButton, "........."},
                      ClickCase{"TopRowRightCellIgnored", 300, 0, Qt::RightButton, "........."},
                      ClickCase{"RightButtonPlays", 300, 60, Qt::RightButton, "..X......"},
                      ClickCase{"MiddleButtonPlays", 60, 300, Qt::MiddleButton, "......X.."}),
    [](const ::testing::TestParamInfo<ClickCase> &info) { return std::string(info.param.name); });

TEST_F(Form1Test, ClicksWhileStoppedDoNothing)
{
    pressCell(2, 2);
    N4->trigger();
    pressCell(1, 1, Qt::RightButton);
    EXPECT_EQ(cellsOf(form.game()), ".........");
    EXPECT_EQ(form.game().State, kStopped);
    EXPECT_TRUE(desk.boxes.isEmpty());
}

// Captions and enabled menus as seen at each step, and when the end box is up.
TEST_F(Form1Test, MenusFollowTheGameAndTheEndBoxComesAfterThemAndTheLastMark)
{
    QString captionDuringBox;
    bool optionsEnabledDuringBox = false;
    QColor lastMarkDuringBox;
    desk.onBox = [&](const desktop::FakeDesktop::Box &) {
        captionDuringBox = N1->text();
        optionsEnabledDuringBox = N2->menuAction()->isEnabled() && N5->menuAction()->isEnabled();
        lastMarkDuringBox = grabClient().pixelColor(240 + 60, 60); // centre of cell (1,3)
    };
    twoPlayers();
    EXPECT_EQ(N1->text(), QStringLiteral("СТОП"));
    EXPECT_FALSE(N2->menuAction()->isEnabled());
    EXPECT_FALSE(N5->menuAction()->isEnabled());
    EXPECT_TRUE(N1->isEnabled());
    EXPECT_TRUE(N8->menuAction()->isEnabled());

    for (auto [r, c] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}})
        pressCell(r, c);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, BoxKind::Information);
    EXPECT_EQ(desk.boxes[0].title, QStringLiteral("Гридаль v1.6"));
    EXPECT_EQ(desk.boxes[0].text, QStringLiteral("Победили крестики"));
    EXPECT_EQ(captionDuringBox, QStringLiteral("СТАРТ"));
    EXPECT_TRUE(optionsEnabledDuringBox);
    EXPECT_EQ(lastMarkDuringBox, QColor(0, 255, 0)) << "the winning cross is painted first";
    EXPECT_EQ(N1->text(), QStringLiteral("СТАРТ"));

    N1->trigger();
    pressCell(3, 3);
    N1->trigger(); // stop in mid-game
    EXPECT_EQ(N1->text(), QStringLiteral("СТАРТ"));
    EXPECT_TRUE(N2->menuAction()->isEnabled());
    EXPECT_TRUE(N5->menuAction()->isEnabled());
    EXPECT_EQ(cellsOf(form.game()), ".........");
    EXPECT_EQ(grabClient().pixelColor(300, 300), QColor(Qt::white));
    EXPECT_EQ(desk.boxes.size(), 1) << "stopping announces nothing";
}

TEST_F(Form1Test, PaintsOutlinedWhiteCellsWithThePicturesTenPixelsIn)
{
    twoPlayers();
    pressCell(1, 1); // cross
    pressCell(2, 3); // nought
    const QImage image = grabClient();
    ASSERT_EQ(image.size(), QSize(360, 360));
    const QColor black(Qt::black), white(Qt::white), green(0, 255, 0), pale(192, 220, 192),
        red(255, 0, 0);
    struct Pixel {
        int x, y;
        QColor colour;
    } const pixels[] = {
        {0, 0, black},
        {119, 0, black},
        {0, 119, black},
        {119, 119, black},
        {120, 5, black},
        {239, 60, black},
        {1, 1, white},
        {9, 9, white},
        {10, 10, green},
        {60, 60, green},
        {60, 15, pale},
        {10, 60, pale},
        {109, 60, pale},
        {110, 60, white},
        {60, 110, white},
        // the nought in cell (2,3): x 240.., y 120..
        {249, 180, white},
        {250, 180, red},
        {300, 130, red},
        {300, 180, white},
        {300, 229, red},
        {300, 230, white},
        {260, 140, white},
        {240, 180, black},
        {359, 359, black},
        {358, 358, white},
    };
    for (const Pixel &p : pixels)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(Form1Test, FinishedGameStaysPaintedWhenTheWindowIsUncovered)
{
    twoPlayers();
    for (auto [r, c] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {2, 3}})
        pressCell(r, c);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].text, QStringLiteral("Победили нолики"));
    form.hide();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    pressCell(3, 1); // stopped: ignored
    const QImage image = grabClient();
    EXPECT_EQ(image.pixelColor(60, 60), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(10 + 120 * 2, 10 + 120 + 50), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 300), QColor(Qt::white));
}

TEST_F(Form1Test, PicturesStayCrispAtTwiceTheScale)
{
    twoPlayers();
    pressCell(1, 1);
    pressCell(1, 2);
    QImage image(720, 720, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::gray);
    ClientArea->render(&image);
    std::set<QRgb> crossColours, noughtColours;
    for (int y = 20; y < 220; ++y)
        for (int x = 20; x < 220; ++x) {
            crossColours.insert(image.pixel(x, y));
            noughtColours.insert(image.pixel(x + 240, y));
        }
    EXPECT_EQ(crossColours, (std::set<QRgb>{qRgb(0, 255, 0), qRgb(192, 220, 192)}));
    EXPECT_EQ(noughtColours, (std::set<QRgb>{qRgb(255, 0, 0), qRgb(255, 255, 255)}));
    // The outline is one logical pixel: two device pixels, then white.
    EXPECT_EQ(image.pixel(0, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 100), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(19, 100), qRgb(255, 255, 255));
}

TEST_F(Form1Test, DrawAndTheRulesComeInInformationBoxes)
{
    twoPlayers();
    // X O X / X O O / O X X
    for (auto [r, c] :
         {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 1}, {2, 3}, {3, 2}, {3, 1}, {3, 3}})
        pressCell(r, c);
    N9->trigger();
    ASSERT_EQ(desk.boxes.size(), 2);
    EXPECT_EQ(desk.boxes[0].text, QStringLiteral("Ничья"));
    EXPECT_EQ(desk.boxes[1].kind, BoxKind::Information);
    EXPECT_EQ(desk.boxes[1].title, QStringLiteral("Гридаль v1.6"));
    EXPECT_EQ(desk.boxes[1].text,
              QStringLiteral("Правила этой игры не знает, по-моему, только абориген,\n"
                             "но форма обязывает, поэтому скажу. Цель: поставить подряд\n"
                             "три крестика или нолика(в зависимости кем играешь) по диагонали\n"
                             "или по вертикали, или по горизонтали. Сделавший это считается\n"
                             "победителем и вообще реальным чуваком"));
}

TEST_F(Form1Test, ComputerOpensWithACrossWhenTheHumanTakesNoughts)
{
    random.draws = {2, 0}; // (3,1)
    N1->trigger();
    EXPECT_EQ(cellsOf(form.game()), "......X..");
    EXPECT_EQ(grabClient().pixelColor(60, 300), QColor(0, 255, 0));
    EXPECT_EQ(form.game().Turn, kNoughtsToMove);
    // The human blocks nothing; the computer (random again) and then wins down column 1.
    random.draws = {0, 0}; // (1,1)
    pressCell(3, 3);
    EXPECT_EQ(cellsOf(form.game()), "X.....X.O");
    pressCell(3, 2);
    EXPECT_EQ(cellsOf(form.game()), "X..X..XOO");
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].text, QStringLiteral("Победили крестики"));
    EXPECT_EQ(N1->text(), QStringLiteral("СТАРТ"));
}

TEST_F(Form1Test, ComputerAsNoughtsBlocksAndWinsAgainstTheHumansCrosses)
{
    N7->trigger();
    N1->trigger();
    EXPECT_EQ(cellsOf(form.game()), ".........");
    random.draws = {1, 1}; // (2,2)
    pressCell(1, 1);
    EXPECT_EQ(cellsOf(form.game()), "X...O....");
    pressCell(1, 2); // the computer blocks row 1
    EXPECT_EQ(cellsOf(form.game()), "XXO.O....");
    pressCell(3, 3); // the computer wins on the anti-diagonal
    EXPECT_EQ(cellsOf(form.game()), "XXO.O.O.X");
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].text, QStringLiteral("Победили нолики"));
}

// What a screen reader is told once a step has ended: the window's hidden announcer.
QString saidLast(QWidget &window)
{
    QCoreApplication::processEvents();
    auto *announcer = window.findChild<QWidget *>(QStringLiteral("desktop_widgets_announcer"));
    return announcer ? announcer->accessibleName() : QString();
}

TEST_F(Form1Test, EachMarkIsSaidAsItIsPlacedThePlayersAndTheComputers)
{
    N7->trigger();
    N1->trigger();
    EXPECT_EQ(saidLast(form), QString()) << "an empty board at the start says nothing";
    random.draws = {1, 1}; // (2,2)
    pressCell(1, 1);
    EXPECT_EQ(saidLast(form), QStringLiteral("крестик: ряд 1, столбец 1. нолик: ряд 2, столбец 2"));
    pressCell(1, 2);
    EXPECT_EQ(saidLast(form), QStringLiteral("крестик: ряд 1, столбец 2. нолик: ряд 1, столбец 3"));
    pressCell(3, 3);
    EXPECT_EQ(saidLast(form), QStringLiteral("крестик: ряд 3, столбец 3. нолик: ряд 3, столбец 1"));
    ASSERT_EQ(desk.boxes.size(), 1);

    // A new game clears the board silently; the computer's opening cross is said.
    N6->trigger();
    random.draws = {2, 0}; // (3,1)
    N1->trigger();
    EXPECT_EQ(saidLast(form), QStringLiteral("крестик: ряд 3, столбец 1"));
}

TEST_F(Form1Test, TwoPlayersChosenAfterAGameAppliesAtTheNextStart)
{
    random.draws = {0, 0, 0, 1, 0, 2};
    N1->trigger();
    ASSERT_EQ(cellsOf(form.game()), "X........");
    EXPECT_FALSE(N2->menuAction()->isEnabled()) << "no change of opponent mid-game";
    N1->trigger();
    N4->trigger();
    N1->trigger();
    EXPECT_EQ(cellsOf(form.game()), ".........");
    pressCell(2, 2); // noughts were to move when the game was stopped
    EXPECT_EQ(cellsOf(form.game()), "....O....") << "no reply from the computer";
}

class AboutBoxTest : public Form1Test {
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        form.setModalRunner([this](QDialog &dialog) {
            ++shown;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            position = dialog.frameGeometry().topLeft();
            if (whileShown)
                whileShown();
            visibleAfter = dialog.isVisible();
        });
    }
    int shown = 0;
    QPoint position;
    bool visibleAfter = true;
    std::function<void()> whileShown;
};

TEST_F(AboutBoxTest, IsCentredOnTheMainWindowWhereverItWasMoved)
{
    const QRect screen = form.screen()->availableGeometry();
    for (QPoint where : {QPoint(240, 116), QPoint(117, 53), QPoint(0, 0)}) {
        form.move(where);
        QCoreApplication::processEvents();
        N10->trigger();
        const QRect main = form.frameGeometry();
        const QSize box = form.form2().frameGeometry().size();
        EXPECT_EQ(position.y(), main.top() + main.height() / 2 - box.height() / 2);
        EXPECT_EQ(position.x(), main.left() + main.width() / 2 - box.width() / 2);
        EXPECT_TRUE(screen.contains(form.form2().frameGeometry()));
        form.form2().hide();
    }
    EXPECT_EQ(shown, 3);

    // Centred on a main window that hangs over the screen's edge, the box stays on screen.
    form.move(screen.right() - 200, screen.bottom() - 100);
    QCoreApplication::processEvents();
    N10->trigger();
    EXPECT_TRUE(screen.contains(form.form2().frameGeometry()))
        << form.form2().frameGeometry().x() << "," << form.form2().frameGeometry().y();
}

TEST_F(AboutBoxTest, LinksOpenThroughTheDesktopAndTheButtonClosesIt)
{
    TForm2 &about = form.form2();
    auto *Label1 = control<QLabel>(about, "Label1");
    auto *Label2 = control<QLabel>(about, "Label2");
    auto *Button1 = control<QPushButton>(about, "Button1");
    auto *Memo1 = control<QTextEdit>(about, "Memo1");
    whileShown = [&] {
        QTest::mouseClick(Label1, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(Label2, Qt::RightButton, {}, QPoint(5, 5)); // not a click
        QTest::mouseClick(Label2, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(Button1, Qt::LeftButton);
    };
    N10->trigger();
    EXPECT_EQ(desk.opened, (QStringList{QStringLiteral("mailto:gridal@example.org"),
                                        QStringLiteral("http://www.example.org/gridal")}));
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(about.result(), QDialog::Accepted);

    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе "));
    EXPECT_EQ(about.size(), QSize(253, 304));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(Button1->text(), QStringLiteral("Всё понял"));
    EXPECT_EQ(Label1->text(), QStringLiteral("e-mail: gridal@example.org"));
    EXPECT_EQ(Label2->text(), QStringLiteral("Сайт: www.example.org/gridal"));
    EXPECT_TRUE(Memo1->isReadOnly());
    EXPECT_EQ(Memo1->document()->blockCount(), 15);
    EXPECT_EQ(Label1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Label1->font().underline());
    // The labels keep their designed boxes, and their texts, descenders included, fit them.
    EXPECT_EQ(Label1->geometry(), QRect(56, 216, 135, 13));
    EXPECT_EQ(Label2->geometry(), QRect(40, 240, 175, 13));
    for (QLabel *label : {Label1, Label2}) {
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
        EXPECT_LE(metrics.height(), label->height()) << label->text().toStdString();
    }
    // As large as fits: the site's 11 pixels fit as designed, the mail's 12 do not.
    EXPECT_LT(Label1->font().pixelSize(), 12);
    EXPECT_GE(Label1->font().pixelSize(), 9);
    EXPECT_EQ(Label2->font().pixelSize(), 11);

    // The same box comes back the next time.
    whileShown = [&] { about.reject(); };
    N10->trigger();
    EXPECT_EQ(&form.form2(), &about);
    EXPECT_EQ(shown, 2);
}

} // namespace
} // namespace noughts
