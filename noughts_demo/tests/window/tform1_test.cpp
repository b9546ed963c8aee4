#include "gamefixture.h"

#include "ui/texts.h"

#include "desktop/widgets/announcer.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <ostream>

namespace noughts_demo::testing {
namespace {

class GameWindowTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        splash->FormClick();
        QApplication::setActiveWindow(game.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(game.get()));
    }

    QPushButton *button(const char *name) const
    {
        return game->findChild<QPushButton *>(QLatin1String(name));
    }

    QString result() const { return game->findChild<QLabel *>(QStringLiteral("Label2"))->text(); }

    void click(int cell) { QTest::mouseClick(game->cellButton(cell), Qt::LeftButton); }

    // An accelerator presses its button and releases it a moment later, as a click.
    void pressAlt(char16_t upper, char16_t lower)
    {
        QTest::sendKeyEvent(QTest::Click, game.get(), Qt::Key(upper), QString(QChar(lower)),
                            Qt::AltModifier);
        auto *restart = game->findChild<QAbstractButton *>(QStringLiteral("Button1"));
        QTRY_VERIFY(!restart->isDown());
    }

    // A press and a release of the left button as the window gets them from the screen, at
    // client positions that may fall between logical pixels (device pixels at 200 %).
    void pressAndRelease(QPointF press, QPointF release)
    {
        QWindow *window = game->windowHandle();
        auto global = [&](QPointF at) {
            return window->mapToGlobal(at.toPoint()) + (at - at.toPoint());
        };
        qt_handleMouseEvent(window, press, global(press), Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, {}, 0);
        qt_handleMouseEvent(window, release, global(release), {}, Qt::LeftButton,
                            QEvent::MouseButtonRelease, {}, 0);
    }

    // Waits until the real timers have answered and shown the human's last cross.
    void waitForReply()
    {
        QTRY_VERIFY(!game->Timer2->isActive() && !game->Timer1->isActive() &&
                    !game->Timer3->isActive());
    }
};

TEST_F(GameWindowTest, TimersAsTheWindowIsCreated)
{
    struct Expected {
        const char *name;
        QTimer *timer;
        int interval;
        bool running;
    };
    TForm1 fresh(desktop, nullptr, random, scriptedClock());
    for (const Expected &e :
         {Expected{"Timer1", fresh.Timer1, 10, false}, Expected{"Timer2", fresh.Timer2, 10, false},
          Expected{"Timer3", fresh.Timer3, 1, true}}) {
        EXPECT_EQ(fresh.findChild<QTimer *>(QLatin1String(e.name)), e.timer) << e.name;
        EXPECT_EQ(e.timer->interval(), e.interval) << e.name;
        EXPECT_EQ(e.timer->isActive(), e.running) << e.name;
    }
}

TEST_F(GameWindowTest, OpensAsDesignedWithCloseButtonOnly)
{
    EXPECT_EQ(game->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(game->windowTitle(), QStringLiteral("Гридаль v0.69 demo"));
    EXPECT_EQ(game->size(), QSize(475, 248));
    EXPECT_EQ(game->minimumSize(), game->maximumSize()) << "the window is not resizable";
    EXPECT_TRUE(game->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(game->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(game->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(GameWindowTest, EachPlaceOnTheGridServesItsCell)
{
    struct Place {
        int row, column;
        const char *button;
    };
    const Place places[kCellCount] = {
        {0, 0, "SpeedButton1"}, {0, 1, "SpeedButton3"}, {0, 2, "SpeedButton2"},
        {1, 0, "SpeedButton4"}, {1, 1, "SpeedButton5"}, {1, 2, "SpeedButton6"},
        {2, 0, "SpeedButton7"}, {2, 1, "SpeedButton8"}, {2, 2, "SpeedButton9"},
    };
    for (int cell = 0; cell < kCellCount; ++cell) {
        const Place &p = places[cell];
        const QPoint at(16 + 64 * p.column + 28, 48 + 64 * p.row + 28);
        auto *button = qobject_cast<TSpeedButton *>(game->childAt(at));
        ASSERT_NE(button, nullptr) << cell;
        EXPECT_EQ(button->objectName(), QLatin1String(p.button)) << cell;
        EXPECT_EQ(button->geometry(), QRect(at - QPoint(28, 28), QSize(57, 57))) << cell;
        game->Button1Click();
        QTest::mouseClick(button, Qt::LeftButton);
        std::array<std::int32_t, kCellCount> expected{};
        expected[cell] = kCross;
        EXPECT_EQ(game->game().Cells, expected) << p.button;
    }
}

TEST_F(GameWindowTest, PicturesComeFromTheWorkingFolderOnlyAfterTheyArePlaced)
{
    for (int cell = 0; cell < kCellCount; ++cell)
        EXPECT_TRUE(game->cellButton(cell)->picture().isNull()) << "blank before the first restart";

    draws = {0};
    click(4);
    waitForReply();
    EXPECT_EQ(pictureColour(game->cellButton(4)), kCrossColour);
    EXPECT_EQ(pictureColour(game->cellButton(0)), kNoughtColour);
    for (int cell : {1, 2, 3, 5, 6, 7, 8})
        EXPECT_TRUE(game->cellButton(cell)->picture().isNull()) << cell;

    pressAlt(u'З', u'з');
    EXPECT_EQ(game->game().Cells, (std::array<std::int32_t, kCellCount>{}));
    EXPECT_EQ(result(), QString());
    for (int cell = 0; cell < kCellCount; ++cell)
        EXPECT_EQ(pictureColour(game->cellButton(cell)), kEmptyColour) << cell;
    EXPECT_TRUE(desktop.boxes.isEmpty());
}

TEST_F(GameWindowTest, PicturesAreReadAgainAtEveryLoadFromTheFolderOfCreation)
{
    // Another working folder later changes nothing: the folder was taken at creation.
    QTemporaryDir elsewhere;
    writePicture(elsewhere.path() + QStringLiteral("/img/krest.bmp"), Qt::yellow);
    writePicture(elsewhere.path() + QStringLiteral("/img/nol.bmp"), Qt::yellow);
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(game->PictureDir, work.path());

    draws = {0};
    click(4);
    waitForReply();
    EXPECT_EQ(pictureColour(game->cellButton(4)), kCrossColour);

    const QColor changed(250, 200, 0);
    writePicture(picturePath(QStringLiteral("krest.bmp")), changed);
    game->Timer1Timer();
    EXPECT_EQ(pictureColour(game->cellButton(4)), changed);
    EXPECT_EQ(pictureColour(game->cellButton(0)), kNoughtColour);

    // A window made in the other folder reads its pictures there.
    TForm1 other(desktop, nullptr, random, scriptedClock());
    EXPECT_EQ(other.PictureDir, elsewhere.path());
    other.SpeedButton5Click();
    other.Timer1Timer();
    EXPECT_EQ(pictureColour(other.cellButton(4)), QColor(Qt::yellow));
}

TEST_F(GameWindowTest, UnreadablePictureIsReportedOnceAndTheMarkIsDrawn)
{
    enum class Damage { Missing, NotABitmap, CutShort };
    struct Fault {
        const char *name;
        QString file;
        Damage damage;
        qint64 keptBytes; // of a file cut short
    };
    // A decoder takes a bitmap cut short for a whole one and shows garbage in the rows it lacks.
    for (const Fault &f :
         {Fault{"missing nought", QStringLiteral("nol.bmp"), Damage::Missing, 0},
          Fault{"damaged cross", QStringLiteral("krest.bmp"), Damage::NotABitmap, 0},
          Fault{"missing empty", QStringLiteral("Pust.bmp"), Damage::Missing, 0},
          Fault{"nought cut to 100 bytes", QStringLiteral("nol.bmp"), Damage::CutShort, 100},
          Fault{"cross cut to 5,000 bytes", QStringLiteral("krest.bmp"), Damage::CutShort, 5000},
          Fault{"empty cut to 100 bytes", QStringLiteral("Pust.bmp"), Damage::CutShort, 100}}) {
        SCOPED_TRACE(f.name);
        writePictures(work.path());
        game->Button1Click();
        desktop.clear();
        if (f.damage == Damage::CutShort) {
            QFile cut(picturePath(f.file));
            ASSERT_GT(cut.size(), f.keptBytes);
            ASSERT_TRUE(cut.resize(f.keptBytes));
            QImage decoded;
            ASSERT_TRUE(decoded.load(picturePath(f.file), "BMP"))
                << "the decoder alone would show this file";
        } else {
            QFile::remove(picturePath(f.file));
        }
        if (f.damage == Damage::NotABitmap) {
            QFile broken(picturePath(f.file));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("BM this is no bitmap");
        }

        draws = {0, 8};
        click(4);
        waitForReply();
        click(2); // blocks at 6, then a third refresh
        waitForReply();
        game->Button1Click();

        ASSERT_EQ(desktop.boxes.size(), 1);
        EXPECT_EQ(desktop.boxes[0].kind, desktop::BoxKind::Warning);
        EXPECT_EQ(desktop.boxes[0].title, texts::kApplicationTitle);
        EXPECT_TRUE(desktop.boxes[0].text.contains(QDir::toNativeSeparators(picturePath(f.file))))
            << desktop.boxes[0].text.toStdString();

        // The game goes on; the marks of the missing picture are drawn.
        click(4);
        waitForReply();
        const auto &cells = game->game().Cells;
        for (int cell = 0; cell < kCellCount; ++cell) {
            const TSpeedButton *button = game->cellButton(cell);
            if (cells[cell] == kCross && f.file == QStringLiteral("krest.bmp"))
                EXPECT_EQ(button->drawnMark(), TSpeedButton::Mark::Cross) << cell;
            else if (cells[cell] == kNought && f.file == QStringLiteral("nol.bmp"))
                EXPECT_EQ(button->drawnMark(), TSpeedButton::Mark::Nought) << cell;
            else if (cells[cell] == kEmpty && f.file == QStringLiteral("Pust.bmp"))
                EXPECT_TRUE(button->picture().isNull()) << cell;
            else
                EXPECT_FALSE(button->picture().isNull()) << cell;
        }
        EXPECT_EQ(desktop.boxes.size(), 1) << "told once";
    }

    // Once the file is back it is shown again, and a new loss is told again.
    writePictures(work.path());
    game->Button1Click();
    EXPECT_EQ(pictureColour(game->cellButton(0)), kEmptyColour);
    QFile::remove(picturePath(QStringLiteral("Pust.bmp")));
    desktop.clear();
    game->Button1Click();
    EXPECT_EQ(desktop.boxes.size(), 1);
}

TEST_F(GameWindowTest, WholeGamesOnTheButtonsReachEachResult)
{
    struct Game {
        const char *name;
        std::vector<int> clicks;
        std::uint32_t firstDraw; // the computer's one random move
        QString result;
        std::array<std::int32_t, kCellCount> board;
    };
    const Game games[] = {
        {"won", {4, 0, 6, 2}, 1, texts::kHumanWonText, {1, 2, 1, 2, 1, 3, 1, 3, 2}},
        {"lost", {0, 1, 8}, 4, texts::kComputerWonText, {1, 1, 2, 3, 2, 3, 2, 3, 1}},
        {"drawn", {4, 2, 3, 1, 8}, 0, texts::kDrawText, {2, 1, 1, 1, 1, 2, 2, 2, 1}},
    };
    for (const Game &g : games) {
        SCOPED_TRACE(g.name);
        pressAlt(u'З', u'з');
        draws = {g.firstDraw};
        for (int cell : g.clicks) {
            EXPECT_EQ(result(), QString());
            click(cell);
            waitForReply();
        }
        EXPECT_EQ(result(), g.result);
        EXPECT_EQ(game->game().Cells, g.board);
        for (int cell = 0; cell < kCellCount; ++cell) {
            const QColor shown = pictureColour(game->cellButton(cell));
            const std::int32_t v = g.board[cell];
            EXPECT_EQ(shown, v == kCross    ? kCrossColour
                             : v == kNought ? kNoughtColour
                                            : kEmptyColour)
                << cell;
        }
        // A finished board takes no more clicks.
        for (int cell = 0; cell < kCellCount; ++cell)
            click(cell);
        QTest::qWait(30);
        EXPECT_EQ(game->game().Cells, g.board);
        EXPECT_EQ(result(), g.result);
    }
    pressAlt(u'З', u'з');
    EXPECT_EQ(result(), QString());
    EXPECT_EQ(game->game().MoveCount, 0);
}

TEST_F(GameWindowTest, ResultShowsRightAfterTheDecidingMark)
{
    // The end watch sleeps on an unchanged board; the deciding cross wakes it.
    draws = {1};
    for (int cell : {4, 0, 6}) {
        click(cell);
        waitForReply();
    }
    EXPECT_FALSE(game->Timer3->isActive());
    click(2);
    EXPECT_TRUE(game->Timer3->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(result(), texts::kHumanWonText, 1000);
    EXPECT_EQ(game->game().MoveCount, 7) << "no reply after the winning cross";
}

// What a screen reader was told last: the window's hidden announcer, its step said.
QString saidLast(QWidget &window)
{
    desktop::widgets::flushAnnouncements();
    auto *announcer = window.findChild<QWidget *>(QStringLiteral("desktop_widgets_announcer"));
    return announcer ? announcer->accessibleName() : QString();
}

TEST_F(GameWindowTest, EachMarkAndTheResultAreSaidAsTheyAppear)
{
    // The player's cross and the reply a few milliseconds later are said as one.
    draws = {1};
    click(4);
    EXPECT_EQ(saidLast(*game), QString()) << "held until the reply";
    waitForReply();
    EXPECT_EQ(saidLast(*game),
              QStringLiteral("крестик: ряд 2, столбец 2. нолик: ряд 1, столбец 2"));
    for (int cell : {0, 6}) {
        click(cell);
        waitForReply();
    }
    click(2);
    waitForReply();
    ASSERT_EQ(result(), texts::kHumanWonText);
    EXPECT_EQ(saidLast(*game), QStringLiteral("крестик: ряд 1, столбец 3. Вы победили"))
        << "the deciding cross and the end-of-game label's text";
}

TEST_F(GameWindowTest, ItsFrameLandsAtTheDesignedPlace)
{
    // The offscreen screen draws no frame, so frame and client share their corner.
    EXPECT_EQ(game->frameGeometry().topLeft(), QPoint(294, 116));
}

TEST_F(GameWindowTest, TabWalksTheCellsInOrderThenTheButtonsLinksAndMemo)
{
    std::vector<QWidget *> chain;
    for (int cell = 0; cell < kCellCount; ++cell)
        chain.push_back(game->cellButton(cell));
    for (const char *name : {"Button1", "Button2", "Label1", "Label3", "Memo1"})
        chain.push_back(game->findChild<QWidget *>(QLatin1String(name)));
    ASSERT_EQ(QApplication::focusWidget(), chain[0]) << "the board has the focus at first";
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QTest::keyClick(game->windowHandle(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), chain[i]) << chain[i]->objectName().toStdString();
    }
}

TEST_F(GameWindowTest, ArrowKeysMoveOverTheBoardAsItLies)
{
    struct Step {
        Qt::Key key;
        int cell; // focused after the key
    };
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2},
                          {Qt::Key_Down, 5},  {Qt::Key_Down, 8},  {Qt::Key_Down, 8},
                          {Qt::Key_Left, 7},  {Qt::Key_Up, 4},    {Qt::Key_Left, 3},
                          {Qt::Key_Left, 3},  {Qt::Key_Up, 0},    {Qt::Key_Up, 0}};
    ASSERT_EQ(QApplication::focusWidget(), game->cellButton(0));
    for (const Step &step : steps) {
        QTest::keyClick(game->windowHandle(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), game->cellButton(step.cell)) << step.cell;
    }
    EXPECT_EQ(game->game().MoveCount, 0) << "moving plays nothing";
}

TEST_F(GameWindowTest, SpaceOrEnterPlaysTheFocusedCellAsAClick)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(int(key));
        game->Button1Click();
        game->cellButton(4)->setFocus();
        draws = {0};
        QTest::keyClick(game->windowHandle(), key);
        EXPECT_EQ(game->game().Cells[4], kCross);
        waitForReply();
        std::array<std::int32_t, kCellCount> expected{};
        expected[4] = kCross;
        expected[0] = kNought;
        EXPECT_EQ(game->game().Cells, expected);
        EXPECT_EQ(pictureColour(game->cellButton(4)), kCrossColour);
        // A taken cell ignores the key as it ignores a click.
        game->cellButton(0)->setFocus();
        QTest::keyClick(game->windowHandle(), key);
        QTest::qWait(30);
        EXPECT_EQ(game->game().Cells, expected);
    }
}

// --- Presses between logical pixels ------------------------------------------------------

struct PressCase {
    const char *name;
    QPointF press, release; // client positions; at 200 % half a logical pixel is a device pixel
    int cell;               // the cell played, or -1
    int pressed = cell;     // the cell the press focused, or -1
};

void PrintTo(const PressCase &c, std::ostream *os)
{
    *os << c.name;
}

class BoardPress : public GameWindowTest, public ::testing::WithParamInterface<PressCase> {};

// Cell 0 is drawn on x 16..72 and y 48..104, cell 1 from x 80, cell 3 from y 112.
TEST_P(BoardPress, PlaysTheCellDrawnUnderTheFloorOfItsPosition)
{
    const PressCase &c = GetParam();
    button("Button2")->setFocus();
    pressAndRelease(c.press, c.release);
    std::array<std::int32_t, kCellCount> expected{};
    if (c.cell >= 0)
        expected[c.cell] = kCross;
    EXPECT_EQ(game->game().Cells, expected);
    if (c.pressed >= 0)
        EXPECT_EQ(QApplication::focusWidget(), game->cellButton(c.pressed)) << "a press focuses";
    else
        EXPECT_EQ(QApplication::focusWidget(), button("Button2")) << "the grid takes no focus";
    for (int cell = 0; cell < kCellCount; ++cell)
        EXPECT_FALSE(game->cellButton(cell)->isDown()) << "no cell is left pressed";
}

INSTANTIATE_TEST_SUITE_P(
    HalfPixels, BoardPress,
    ::testing::Values(PressCase{"GapLeftOfACellIsNoCell", {15.5, 70}, {15.5, 70}, -1},
                      PressCase{"FirstColumnOfACellPlaysIt", {16, 70}, {16, 70}, 0},
                      PressCase{"LastDrawnColumnPlaysTheCell", {72.5, 70}, {72.5, 70}, 0},
                      PressCase{"GapRightOfACellIsNoCell", {73, 70}, {73, 70}, -1},
                      PressCase{"LastGapColumnIsNoCell", {79.5, 70}, {79.5, 70}, -1},
                      PressCase{"NextCellStartsAtItsFirstColumn", {80, 70}, {80, 70}, 1},
                      PressCase{"GapAboveACellIsNoCell", {40, 47.5}, {40, 47.5}, -1},
                      PressCase{"LastDrawnRowPlaysTheCell", {40, 104.5}, {40, 104.5}, 0},
                      PressCase{"GapBelowACellIsNoCell", {40, 111.5}, {40, 111.5}, -1},
                      PressCase{"LastDrawnPixelOfTheBoard", {200.5, 232.5}, {200.5, 232.5}, 8},
                      PressCase{"ReleaseOnTheLastDrawnColumnClicks", {40, 70}, {72.5, 70}, 0},
                      PressCase{"ReleaseOnTheGapDoesNot", {40, 70}, {73, 70}, -1, 0},
                      PressCase{"ReleaseOnTheNextCellDoesNot", {40, 70}, {90, 70}, -1, 0},
                      PressCase{"PressOnTheGapThenOntoACellDoesNot", {15.5, 70}, {40, 70}, -1}),
    [](const ::testing::TestParamInfo<PressCase> &info) { return std::string(info.param.name); });

TEST_F(GameWindowTest, APressWhoseReleaseWasLostLeavesTheNextPressItsOwnCell)
{
    QWindow *window = game->windowHandle();
    const QPointF first(40, 70), second(100, 140); // cells 0 and 4
    qt_handleMouseEvent(window, first, window->mapToGlobal(first), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, {}, 0);
    // Its release went to a window that opened in between.
    game->cellButton(0)->setDown(false);
    pressAndRelease(second, second);
    std::array<std::int32_t, kCellCount> expected{};
    expected[4] = kCross;
    EXPECT_EQ(game->game().Cells, expected);
    EXPECT_EQ(QApplication::focusWidget(), game->cellButton(4));
}

// --- Keyboard -----------------------------------------------------------------------------

TEST_F(GameWindowTest, FocusRingShowsOnlyOnceAKeyIsUsedOnTheBoard)
{
    // What a cell looks like without the focus: the same face grabbed from a cell out of it.
    auto face = [&](int cell) { return game->cellButton(cell)->grab().toImage(); };
    auto unfocusedFace = [&](int cell) {
        QWidget *focused = QApplication::focusWidget();
        button("Button2")->setFocus();
        const QImage image = face(cell);
        focused->setFocus();
        return image;
    };
    auto expectRing = [&](int cell, bool shown) {
        ASSERT_EQ(QApplication::focusWidget(), game->cellButton(cell));
        EXPECT_EQ(game->cellButton(cell)->focusRingShown(), shown);
        EXPECT_EQ(face(cell) != unfocusedFace(cell), shown) << "the pixels follow";
    };

    SCOPED_TRACE("at the start the board has the focus and shows no ring");
    expectRing(0, false);
    EXPECT_EQ(face(0), face(8));

    SCOPED_TRACE("an arrow shows it where the focus went");
    QTest::keyClick(game->windowHandle(), Qt::Key_Right);
    expectRing(1, true);

    SCOPED_TRACE("a click hides it, also over the mark it placed");
    draws = {8};
    pressAndRelease({100, 140}, {100, 140});
    waitForReply();
    ASSERT_EQ(game->game().Cells[4], kCross);
    expectRing(4, false);

    SCOPED_TRACE("a key on the clicked cell brings it back");
    QTest::keyClick(game->windowHandle(), Qt::Key_Space);
    expectRing(4, true);
    pressAndRelease({40, 70}, {40, 70});
    waitForReply();
    expectRing(0, false);

    SCOPED_TRACE("Tab into the board is keyboard use; Shift alone is not");
    QTest::keyClick(game->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    expectRing(0, false);
    game->findChild<QWidget *>(QStringLiteral("Memo1"))->setFocus();
    QTest::keyClick(game->windowHandle(), Qt::Key_Tab);
    expectRing(0, true);
}

TEST_F(GameWindowTest, ReturnOrEnterPressesTheFocusedButton)
{
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key &k : {Key{"Return", Qt::Key_Return, {}},
                         Key{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}}) {
        SCOPED_TRACE(k.name);
        game->show();
        QApplication::setActiveWindow(game.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(game.get()));
        draws = {8};
        click(4);
        waitForReply();
        ASSERT_EQ(game->game().MoveCount, 2);

        // «Заново» clears the board.
        button("Button1")->setFocus();
        QTest::keyClick(game->windowHandle(), k.key, k.modifiers);
        EXPECT_EQ(game->game().Cells, (std::array<std::int32_t, kCellCount>{}));
        EXPECT_EQ(pictureColour(game->cellButton(8)), kEmptyColour);

        // «Выход» closes the window, and with it the splash: the program ends.
        QSignalSpy closed(splash.get(), &TForm2::closed);
        button("Button2")->setFocus();
        QTest::keyClick(game->windowHandle(), k.key, k.modifiers);
        EXPECT_FALSE(game->isVisible());
        EXPECT_EQ(closed.count(), 1);
    }
}

TEST_F(GameWindowTest, LinksOpenTheMakersAddresses)
{
    auto *site = game->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *mail = game->findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_NE(site, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(site->text(), texts::kSiteCaptionPrefix + texts::kSiteAddress);
    EXPECT_EQ(mail->text(), texts::kMailCaptionPrefix + texts::kMailAddress);
    QTest::mouseClick(site, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(desktop.opened,
              (QStringList{texts::kSiteAddress, texts::kMailLinkPrefix + texts::kMailAddress}));
}

} // namespace
} // namespace noughts_demo::testing
