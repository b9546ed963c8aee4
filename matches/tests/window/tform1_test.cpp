#include "board.h"

#include "ui/texts.h"

#include "desktop/widgets/announcer.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

namespace matches::testing {
namespace {

using Counts = std::array<std::int32_t, kBoxCount>;

QImage imageOf(const QLabel *label)
{
    return label->pixmap().toImage();
}

TEST(MainWindow, HasTheFixedBoardLayout)
{
    Board b;
    EXPECT_EQ(text(b.form.windowTitle()), "Тарвичи");
    EXPECT_EQ(b.form.centralWidget()->size(), QSize(689, 449));
    b.form.show();
    EXPECT_EQ(b.form.minimumSize(), b.form.maximumSize()) << "the border is fixed";
    EXPECT_FALSE(b.form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(b.form.windowFlags() & Qt::WindowMinimizeButtonHint);

    const struct {
        const char *name;
        QRect geometry;
    } places[] = {
        {"Image1", {0, 0, 169, 449}},    {"Image2", {520, 0, 169, 449}},
        {"Image3", {168, 0, 353, 89}},   {"Image4", {168, 344, 353, 105}},
        {"Image5", {168, 88, 353, 257}}, {"Image6", {216, 136, 73, 57}},
        {"Image7", {304, 136, 73, 57}},  {"Image8", {392, 136, 73, 57}},
        {"Image9", {256, 208, 73, 57}},  {"Image10", {360, 208, 73, 57}},
        {"ku1", {232, 104, 25, 25}},     {"ku2", {320, 104, 25, 25}},
        {"ku3", {416, 104, 25, 25}},     {"ku4", {272, 272, 25, 25}},
        {"ku5", {376, 272, 25, 25}},     {"k0", {8, 328, 25, 25}},
        {"k5", {128, 328, 25, 25}},      {"Player1", {16, 72, 121, 21}},
        {"Player2", {544, 72, 121, 21}}, {"SX", {16, 136, 121, 21}},
        {"SX2", {544, 136, 121, 21}},    {"Ko", {16, 200, 121, 21}},
        {"Ko2", {544, 200, 121, 21}},    {"Hod", {104, 360, 57, 25}},
        {"Hod2", {528, 360, 57, 25}},    {"Wine", {168, 376, 353, 43}},
    };
    for (const auto &p : places)
        EXPECT_EQ(b.control<QWidget>(p.name)->geometry(), p.geometry) << p.name;
    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"})
        EXPECT_FALSE(b.label(name)->text().isEmpty()) << name;
    EXPECT_EQ(b.label("Label3")->pos(), QPoint(40, 32));
    EXPECT_EQ(b.label("Label4")->pos(), QPoint(560, 32));
    EXPECT_EQ(b.label("Label2")->pos(), QPoint(0, 168));
    EXPECT_EQ(text(b.label("Label1")->text()), "Номер коробка");
    EXPECT_EQ(text(b.label("Label2")->text()), "Количество спичек");
    EXPECT_EQ(text(b.label("Label3")->text()), "Игрок 1");
    EXPECT_EQ(text(b.label("Label4")->text()), "Игрок 2");
    // The captions fit their text.
    for (const char *name : {"Label1", "Label2", "Label3", "Label4"}) {
        const QLabel *l = b.label(name);
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << name;
    }
}

TEST(MainWindow, OpensInTheMiddleOfTheScreen)
{
    Board b;
    b.form.show();
    ASSERT_EQ(b.form.centralWidget()->size(), QSize(689, 449));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((b.form.frameGeometry().center() - screenCentre).manhattanLength(), 8)
        << "window at " << b.form.x() << "," << b.form.y() << ", " << b.form.width() << " by "
        << b.form.height();
}

TEST(MainWindow, StartsIdleWithPlayerTwoControlsHidden)
{
    Board b;
    b.form.show();
    EXPECT_EQ(b.form.game().GameOver, 1);
    EXPECT_EQ(b.form.game().Mode, kModeComputer);
    EXPECT_EQ(b.form.game().LastMover, kPlayer1);
    EXPECT_EQ(text(b.label("Typ")->text()), "1");
    EXPECT_EQ(text(b.label("pipm")->text()), "1");
    for (const char *hidden : {"Label5", "Label6", "SX2", "Ko2", "Hod2", "Wine", "Typ", "pipm",
                               "k0", "k1", "k2", "k3", "k4", "k5"})
        EXPECT_FALSE(b.control<QWidget>(hidden)->isVisible()) << hidden;
    for (const char *shown : {"Label1", "Label2", "Label3", "Label4", "Player1", "Player2", "SX",
                              "Ko", "Hod", "ku1", "Image10"})
        EXPECT_TRUE(b.control<QWidget>(shown)->isVisible()) << shown;
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_FALSE(b.button("Hod2")->isEnabled());
    EXPECT_EQ(text(b.edit("Player1")->text()), "Игрок");
    EXPECT_EQ(text(b.edit("Player2")->text()), "Компьютер");
    for (const char *field : {"SX", "SX2", "Ko", "Ko2"}) {
        EXPECT_EQ(text(b.edit(field)->text()), "1") << field;
        EXPECT_EQ(b.edit(field)->maxLength(), 1) << field;
    }
    EXPECT_EQ(b.edit("Player1")->maxLength(), 15);
    EXPECT_EQ(b.edit("Player2")->maxLength(), 15);

    for (const char *name : {"Kur", "Sta", "Win", "AI", "Timer1"})
        EXPECT_EQ(b.timer(name)->interval(), 10) << name;
    EXPECT_TRUE(b.armedSteps().empty());
    EXPECT_TRUE(b.armed("Timer1"));
}

TEST(MainWindow, PicturesAreDecodedAndCountersShowFive)
{
    Board b;
    const struct {
        const char *name;
        QSize size;
    } pictures[] = {{"Image1", {169, 449}}, {"Image2", {169, 449}}, {"Image3", {353, 89}},
                    {"Image4", {353, 105}}, {"Image5", {353, 257}}, {"Image6", {73, 57}},
                    {"Image10", {73, 57}},  {"k0", {25, 25}},       {"k5", {25, 25}}};
    for (const auto &p : pictures) {
        const QLabel *l = b.label(p.name);
        EXPECT_EQ(l->pixmap().size(), p.size) << p.name;
        EXPECT_TRUE(l->hasScaledContents()) << p.name;
    }
    // The six digits differ from one another, and every counter shows the 5.
    for (int i = 0; i <= 5; ++i)
        for (int j = i + 1; j <= 5; ++j)
            EXPECT_NE(imageOf(b.digit(i)), imageOf(b.digit(j)));
    for (const char *counter : {"ku1", "ku2", "ku3", "ku4", "ku5"})
        EXPECT_EQ(imageOf(b.label(counter)), imageOf(b.label("k5"))) << counter;
}

// One decoded matchbox for the five boxes, and the counters show the digits' own pixmaps.
TEST(MainWindow, BoxesAndCountersShareTheirDecodedPictures)
{
    Board b;
    const qint64 matchbox = b.label("Image6")->pixmap().cacheKey();
    for (const char *box : {"Image7", "Image8", "Image9", "Image10"})
        EXPECT_EQ(b.label(box)->pixmap().cacheKey(), matchbox) << box;
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ(b.counter(box)->pixmap().cacheKey(), b.digit(5)->pixmap().cacheKey());
    b.form.game().Boxes = {0, 1, 2, 3, 4};
    b.form.KurTimer();
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ(b.counter(box)->pixmap().cacheKey(), b.digit(box - 1)->pixmap().cacheKey());
}

TEST(MainWindow, MenuHasItsCommands)
{
    Board b;
    const auto *bar = b.form.findChild<QMenuBar *>("MainMenu1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(b.form.menuBar(), bar);
    const struct {
        const char *menu;
        const char *title;
        std::vector<std::pair<const char *, const char *>> items;
    } menus[] = {
        {"N1", "Игра", {{"N4", "Новая"}, {"N9", "Закончить"}, {"N5", "Выйти"}}},
        {"N2", "Настройки", {{"N6", "Параметры"}}},
        {"N3", "Помощь", {{"N7", "Справка"}, {"N8", "О программе"}}},
    };
    const QList<QAction *> top = bar->actions();
    ASSERT_EQ(top.size(), 3);
    for (int m = 0; m < 3; ++m) {
        const QMenu *menu = top[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(text(menu->objectName()), menus[m].menu);
        EXPECT_EQ(text(menu->title()), menus[m].title);
        const QList<QAction *> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].items.size()));
        for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
            EXPECT_EQ(text(items[i]->objectName()), menus[m].items[i].first);
            EXPECT_EQ(text(items[i]->text()), menus[m].items[i].second);
        }
    }
}

// Sends one typed character as the keyboard does, Cyrillic included.
void typeChar(QWidget *field, const QString &ch)
{
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, ch, {});
}

TEST(KeyFilters, LetOnlyDigitsOneToFiveAndBackspaceThrough)
{
    Board b;
    b.form.show();
    for (const char *name : {"SX", "SX2", "Ko", "Ko2"}) {
        QLineEdit *field = b.edit(name);
        field->setVisible(true);
        field->setFocus();
        field->setText("3");
        field->end(false);
        for (const char *refused : {"0", "6", "9", "a", " ", "я", "-", ".", "\x16"})
            typeChar(field, QString::fromUtf8(refused));
        EXPECT_EQ(text(field->text()), "3") << name;
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(text(field->text()), "") << name << ": backspace empties the field";
        for (const char *refused : {"0", "6", "z", "ж"})
            typeChar(field, QString::fromUtf8(refused));
        EXPECT_EQ(text(field->text()), "") << name;
        typeChar(field, "5");
        EXPECT_EQ(text(field->text()), "5") << name;
        typeChar(field, "2");
        EXPECT_EQ(text(field->text()), "5") << name << ": one character at most";
    }
}

TEST(KeyFilters, HandlersDropEveryOtherCharacter)
{
    Board b;
    for (auto filter : {&TForm1::SXKeyPress, &TForm1::KoKeyPress}) {
        for (char16_t code = 0; code < 0x500; ++code) {
            QChar key(code);
            (b.form.*filter)(key);
            const bool allowed = code == 8 || (code >= u'1' && code <= u'5');
            EXPECT_EQ(!key.isNull(), allowed) << "code " << int(code);
            if (allowed) {
                EXPECT_EQ(key, QChar(code));
            }
        }
    }
}

TEST(KeyFilters, NameFieldsTakeAnyTextUpToFifteenCharacters)
{
    Board b;
    b.form.show();
    QLineEdit *name = b.edit("Player1");
    name->clear();
    const QString typed = QString::fromUtf8("Иван Петров 0-9 и ещё");
    for (const QChar c : typed)
        typeChar(name, QString(c));
    EXPECT_EQ(name->text(), typed.left(15));
}

struct Refusal {
    const char *name;
    const char *boxText;
    const char *countText;
    Counts before;
    desktop::BoxKind kind;
    const char *message;
};

class RefusedMove : public ::testing::TestWithParam<std::tuple<Refusal, int>> {};

TEST_P(RefusedMove, ShowsItsMessageAndTheSamePlayerMayTryAgain)
{
    const auto &[r, player] = GetParam();
    Board b;
    if (player == 2)
        b.setSettings(true, false);
    b.form.N4Click();
    b.settle();
    b.form.game().Boxes = r.before;
    b.form.KurTimer();
    if (player == 2) {
        b.play(1, "1", "1"); // player 1 opens; then it is player 2's turn
        b.settle();
    }
    const char *hod = player == 1 ? "Hod" : "Hod2";
    ASSERT_TRUE(b.button(hod)->isEnabled());
    const Counts before = b.form.game().Boxes;
    const std::int32_t lastMover = b.form.game().LastMover;

    // Pasted text gets past the key filter; the one-character limit still holds.
    b.edit(player == 1 ? "SX" : "SX2")->setText(r.boxText);
    b.edit(player == 1 ? "Ko" : "Ko2")->setText(r.countText);
    b.desktop.clear();
    b.button(hod)->click();

    ASSERT_EQ(b.desktop.boxes.size(), 1);
    EXPECT_EQ(b.desktop.boxes[0].kind, r.kind);
    EXPECT_EQ(text(b.desktop.boxes[0].title), "Тарвичи");
    EXPECT_EQ(text(b.desktop.boxes[0].text), r.message);
    EXPECT_EQ(b.form.game().Boxes, before);
    EXPECT_EQ(b.form.game().LastMover, lastMover);
    EXPECT_TRUE(b.button(hod)->isEnabled());
    EXPECT_TRUE(b.armedSteps().empty());

    // The game goes on: a good move is taken.
    b.play(player, "5", "1");
    EXPECT_EQ(b.form.game().Boxes[4], before[4] - 1);
    EXPECT_FALSE(b.button(hod)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedMove,
    ::testing::Combine(::testing::Values(Refusal{"EmptyCount",
                                                 "2",
                                                 "",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Error,
                                                 "'' is not a valid floating point value."},
                                         Refusal{"EmptyBoxNumber",
                                                 "",
                                                 "2",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Error,
                                                 "'' is not a valid floating point value."},
                                         Refusal{"PastedLetter",
                                                 "x",
                                                 "2",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Error,
                                                 "'x' is not a valid floating point value."},
                                         Refusal{"PastedCyrillic",
                                                 "1",
                                                 "ы",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Error,
                                                 "'ы' is not a valid floating point value."},
                                         Refusal{"PastedBoxZero",
                                                 "0",
                                                 "1",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Plain,
                                                 "Ошибка в данных"},
                                         Refusal{"PastedBoxNine",
                                                 "9",
                                                 "1",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Plain,
                                                 "Ошибка в данных"},
                                         Refusal{"PastedCountZero",
                                                 "1",
                                                 "0",
                                                 {5, 5, 5, 5, 5},
                                                 desktop::BoxKind::Plain,
                                                 "Ошибка в данных"},
                                         Refusal{"CountAboveContent",
                                                 "2",
                                                 "4",
                                                 {5, 3, 5, 5, 5},
                                                 desktop::BoxKind::Plain,
                                                 "Ошибка в данных"},
                                         Refusal{"EmptyBox",
                                                 "3",
                                                 "1",
                                                 {5, 5, 0, 5, 5},
                                                 desktop::BoxKind::Plain,
                                                 "Ошибка в данных"}),
                       ::testing::Values(1, 2)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "Player" +
               std::to_string(std::get<1>(info.param));
    });

TEST(TurnChain, NewGameWithOpponentFirstLetsTheComputerOpen)
{
    Board b;
    ASSERT_TRUE(b.form.form2().pipi()->isChecked());
    b.form.N4Click();
    EXPECT_EQ(b.form.game().GameOver, 0);
    EXPECT_EQ(b.form.game().Boxes, (Counts{5, 5, 5, 5, 5}));
    EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"Kur", "Sta"}));
    b.step("Kur");
    b.step("Sta");
    EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"AI"}));
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    b.step("AI");
    EXPECT_EQ(b.form.game().NonEmptyCount(), 5);
    int taken = 0;
    for (const std::int32_t c : b.form.game().Boxes)
        taken += 5 - c;
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, 5);
    EXPECT_EQ(text(b.label("pipm")->text()), "2");
    EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"Kur", "Sta", "Win"}));
    b.step("Win");
    b.step("Sta");
    b.step("Kur");
    EXPECT_TRUE(b.button("Hod")->isEnabled());
    EXPECT_TRUE(b.armedSteps().empty());
    for (int box = 0; box < kBoxCount; ++box)
        EXPECT_EQ(imageOf(b.counter(box + 1)), imageOf(b.digit(b.form.game().Boxes[box])));
}

TEST(TurnChain, NewGameWithOpponentFirstClearedLetsPlayerOneOpenEveryTime)
{
    Board b;
    b.setSettings(false, false);
    for (int game = 0; game < 3; ++game) {
        b.form.N4Click();
        b.settle();
        EXPECT_TRUE(b.button("Hod")->isEnabled()) << "game " << game;
        EXPECT_EQ(b.form.game().Boxes, (Counts{5, 5, 5, 5, 5})) << "the computer did not move";
        // Play on a little, then abandon the game after the computer's reply.
        b.play(1, "1", "2");
        b.settle();
        EXPECT_EQ(b.form.game().LastMover, kPlayer2);
        b.play(1, "2", "1");
        b.step("Kur");
        b.step("Sta"); // the computer is to move: LastMover is 1
        ASSERT_TRUE(b.armed("AI"));
        b.form.N9Click();
    }
}

TEST(TurnChain, NewGameDuringTheComputersTurnDoesNotLetItMoveOutOfTurn)
{
    Board b;
    b.setSettings(false, false);
    b.form.N4Click();
    b.settle();
    b.play(1, "1", "1");
    b.step("Kur");
    b.step("Win");
    b.step("Sta");
    ASSERT_TRUE(b.armed("AI")); // the computer is about to reply ...
    b.form.N4Click();           // ... when a new game starts, which player 1 opens
    b.settle();
    EXPECT_EQ(b.form.game().Boxes, (Counts{5, 5, 5, 5, 5}));
    EXPECT_TRUE(b.button("Hod")->isEnabled());
    EXPECT_EQ(b.form.game().LastMover, kPlayer2);
}

TEST(TurnChain, ArmingAnArmedStepKeepsItsCountdown)
{
    Board b;
    b.setSettings(false, false);
    b.form.N4Click();
    b.settle();
    QTimer *kur = b.timer("Kur");
    // Long enough to stay armed while the other steps run, and precise so that its
    // remaining time can be read.
    kur->setInterval(60'000);
    kur->setTimerType(Qt::PreciseTimer);
    b.play(1, "1", "1");
    ASSERT_TRUE(kur->isActive());
    QTest::qWait(50); // the hand-over, end check and computer's reply arm Kur again
    const int left = kur->remainingTime();
    ASSERT_LT(left, 60'000 - 20);
    b.form.N4Click(); // and so does a new game
    EXPECT_LE(kur->remainingTime(), left) << "the countdown was restarted";
}

TEST(TurnChain, RefusedMoveArmsNothingAndAbandonedGameKeepsItsCounts)
{
    Board b;
    b.setSettings(false, false);
    b.form.N4Click();
    b.settle();
    b.play(1, "2", "3");
    b.settle();
    const Counts counts = b.form.game().Boxes;
    ASSERT_TRUE(b.button("Hod")->isEnabled());
    b.form.N9Click();
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_FALSE(b.button("Hod2")->isEnabled());
    EXPECT_EQ(b.form.game().GameOver, 1);
    EXPECT_EQ(b.form.game().Boxes, counts);
    EXPECT_FALSE(b.label("Wine")->isVisibleTo(&b.form));
    EXPECT_TRUE(b.armedSteps().empty());
    for (int box = 0; box < kBoxCount; ++box)
        EXPECT_EQ(imageOf(b.counter(box + 1)), imageOf(b.digit(counts[box])));
}

TEST(TurnChain, SettingsItemIsOnlyEnabledWhileNoGameIsInPlay)
{
    Board b;
    QAction *n6 = b.action("N6");
    b.form.Timer1Timer();
    EXPECT_TRUE(n6->isEnabled());
    b.form.N4Click();
    EXPECT_TRUE(n6->isEnabled()) << "the poll has not run yet";
    b.form.Timer1Timer();
    EXPECT_FALSE(n6->isEnabled());
    for (const char *always : {"N4", "N9", "N5", "N7", "N8"})
        EXPECT_TRUE(b.action(always)->isEnabled()) << always;
    b.form.N9Click();
    b.form.Timer1Timer();
    EXPECT_TRUE(n6->isEnabled());

    // The poll also runs by itself on its timer.
    b.form.N4Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !n6->isEnabled(); }, 2000));
}

TEST(TurnChain, SettingsCannotBeOpenedDuringAGameBeforeThePollHasRun)
{
    Board b;
    b.form.N4Click();
    b.step("Kur");
    b.step("Sta");
    ASSERT_TRUE(b.armed("AI")); // the computer is to open ...
    ASSERT_TRUE(b.action("N6")->isEnabled());
    // ... and a quick hand picks "Параметры" to play two people without the opponent first.
    b.answer = [](QDialog &d) {
        d.findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        d.findChild<QCheckBox *>("pipi")->setChecked(false);
        d.close();
    };
    b.action("N6")->trigger();
    EXPECT_TRUE(b.shownDialogs.empty());
    EXPECT_EQ(b.form.game().Mode, kModeComputer);
    EXPECT_EQ(b.form.game().LastMover, kPlayer1);
    b.step("AI");
    EXPECT_EQ(b.form.game().LastMover, kPlayer2) << "the computer made its opening move";
}

TEST(TurnChain, ComputerTakingTheLastMatchLosesAndPlayerOneIsNotEnabledAgain)
{
    Board b;
    b.form.N4Click();
    b.step("Kur");
    b.step("Sta");
    ASSERT_TRUE(b.armed("AI"));
    b.form.game().Boxes = {0, 1, 0, 0, 0};
    b.step("AI");
    EXPECT_EQ(b.form.game().Boxes, (Counts{0, 0, 0, 0, 0}));
    EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"Kur", "Win"}));
    b.settle();
    EXPECT_TRUE(b.label("Wine")->isVisibleTo(&b.form));
    EXPECT_EQ(text(b.label("Wine")->text()), "Победил Игрок");
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_EQ(b.form.game().GameOver, 1);
}

TEST(TurnChain, ComputerLeavingOneMatchHandsTheTurnBackWithoutEndCheck)
{
    Board b;
    b.form.N4Click();
    b.step("Kur");
    b.step("Sta");
    b.form.game().Boxes = {0, 0, 3, 0, 0};
    b.step("AI");
    EXPECT_EQ(b.form.game().Boxes, (Counts{0, 0, 1, 0, 0}));
    EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"Kur", "Sta"}));
    b.settle();
    EXPECT_TRUE(b.button("Hod")->isEnabled());
}

// What a screen reader was told last: the window's hidden announcer, its step said.
std::string saidLast(QWidget &window)
{
    desktop::widgets::flushAnnouncements();
    auto *announcer = window.findChild<QWidget *>(QStringLiteral("desktop_widgets_announcer"));
    return announcer ? text(announcer->accessibleName()) : std::string();
}

TEST(TurnChain, TheComputersMoveAndTheWinnerAreSaidAsTheyHappen)
{
    {
        Board b;
        b.form.N4Click();
        b.step("Kur");
        b.step("Sta");
        b.form.game().Boxes = {0, 0, 3, 1, 0};
        b.step("AI"); // two boxes: it leaves one match, the last one, in box 4
        ASSERT_EQ(b.form.game().Boxes, (Counts{0, 0, 0, 1, 0}));
        EXPECT_EQ(saidLast(b.form), "Компьютер взял 3 спички из коробка 3");
    }
    Board b;
    b.form.N4Click();
    b.step("Kur");
    b.step("Sta");
    b.form.game().Boxes = {0, 1, 0, 0, 0};
    b.step("AI");
    EXPECT_EQ(saidLast(b.form), "Компьютер взял 1 спичку из коробка 2");
    b.settle();
    ASSERT_TRUE(b.label("Wine")->isVisibleTo(&b.form));
    EXPECT_EQ(saidLast(b.form), "Победил Игрок") << "the winner label's own text";
    EXPECT_EQ(text(matches::texts::computerTook(5, 1)), "Компьютер взял 5 спичек из коробка 1");
}

// What a game's end leaves behind, for comparing the orders the toolkit may choose.
struct EndState {
    Counts boxes;
    std::int32_t gameOver;
    bool wineShown;
    std::string wine;
    bool hod, hod2, settingsEnabled;
    std::vector<std::string> armed;
    bool operator==(const EndState &) const = default;
};

EndState endState(Board &b)
{
    return {b.form.game().Boxes,
            b.form.game().GameOver,
            b.label("Wine")->isVisibleTo(&b.form),
            text(b.label("Wine")->text()),
            b.button("Hod")->isEnabled(),
            b.button("Hod2")->isEnabled(),
            b.action("N6")->isEnabled(),
            b.armedSteps()};
}

struct LastMove {
    const char *name;
    bool twoPeople;
    int taker;
    std::vector<std::vector<const char *>> orders;
    const char *winner;
};

class LastMatchOrders : public ::testing::TestWithParam<LastMove> {};

TEST_P(LastMatchOrders, EndTheSameWhicheverStepRunsFirst)
{
    const LastMove &m = GetParam();
    std::vector<EndState> ends;
    for (const auto &order : m.orders) {
        Board b;
        b.setSettings(m.twoPeople, false);
        b.form.N4Click();
        b.settle();
        b.edit("Player2")->setText(m.twoPeople ? "Маша" : "Компьютер");
        if (m.taker == 2) {
            b.play(1, "1", "5");
            b.settle(order);
        }
        b.form.game().Boxes = {0, 0, 0, 1, 0};
        b.form.KurTimer();
        b.play(m.taker, "4", "1");
        EXPECT_EQ(b.armedSteps(), (std::vector<std::string>{"Kur", "Sta", "Win"}));
        b.settle(order);
        ends.push_back(endState(b));
        EXPECT_EQ(ends.back().wine, m.winner) << order.front() << " first";
        EXPECT_TRUE(ends.back().wineShown);
        EXPECT_EQ(ends.back().gameOver, 1);
        EXPECT_FALSE(ends.back().hod);
        EXPECT_FALSE(ends.back().hod2);
        EXPECT_TRUE(ends.back().armed.empty()) << "nothing is left armed";
        EXPECT_TRUE(ends.back().settingsEnabled);
    }
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_EQ(ends[i], ends[0]) << "order " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Concurrency, LastMatchOrders,
    ::testing::Values(
        // Against the computer, Sta first arms the computer's step, which finds nothing to
        // take and stays armed until Win stops it; it may even run in between.
        LastMove{"ComputerMode",
                 false,
                 1,
                 {{"Kur", "Sta", "Win", "AI"},
                  {"Kur", "Win", "Sta", "AI"},
                  {"Sta", "AI", "Win", "Kur"},
                  {"Win", "Sta", "Kur", "AI"}},
                 "Победил Компьютер"},
        // Between two people, Sta first enables the next button, which Win then disables;
        // Win first stops Sta.
        LastMove{"TwoPeoplePlayerOneTakesLast",
                 true,
                 1,
                 {{"Kur", "Sta", "Win", "AI"}, {"Kur", "Win", "Sta", "AI"}},
                 "Победил Маша"},
        LastMove{"TwoPeoplePlayerTwoTakesLast",
                 true,
                 2,
                 {{"Kur", "Sta", "Win", "AI"}, {"Win", "Kur", "Sta", "AI"}},
                 "Победил Игрок"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TurnChain, WinnerIsNamedAsTypedWhenTheGameEnds)
{
    Board b;
    b.setSettings(false, false);
    b.form.N4Click();
    b.settle();
    b.form.game().Boxes = {0, 0, 2, 0, 0};
    b.play(1, "3", "1"); // leaves the last match to the computer
    b.edit("Player1")->setText("Вася");
    b.settle();
    EXPECT_EQ(text(b.label("Wine")->text()), "Победил Вася");
}

TEST(TwoPeople, NewGameShowsAndHidesPlayerTwoControls)
{
    Board b;
    b.form.show();
    const char *playerTwo[] = {"Hod2", "SX2", "Ko2", "Label5", "Label6"};
    b.setSettings(true, false);
    b.form.N4Click();
    for (const char *name : playerTwo)
        EXPECT_TRUE(b.control<QWidget>(name)->isVisible()) << name;
    b.form.N9Click();
    b.setSettings(false, false);
    for (const char *name : playerTwo)
        EXPECT_TRUE(b.control<QWidget>(name)->isVisible()) << name << " until the next game";
    b.form.N4Click();
    for (const char *name : playerTwo)
        EXPECT_FALSE(b.control<QWidget>(name)->isVisible()) << name;
}

TEST(TwoPeople, TurnsAlternateBetweenTheTwoButtons)
{
    Board b;
    b.setSettings(true, true); // player 2 opens
    b.form.N4Click();
    b.settle();
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_TRUE(b.button("Hod2")->isEnabled());
    b.play(2, "1", "2");
    EXPECT_FALSE(b.button("Hod2")->isEnabled());
    EXPECT_EQ(text(b.label("pipm")->text()), "2");
    b.settle();
    EXPECT_TRUE(b.button("Hod")->isEnabled());
    EXPECT_FALSE(b.button("Hod2")->isEnabled());
    b.play(1, "1", "3");
    EXPECT_EQ(text(b.label("pipm")->text()), "1");
    b.settle();
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_TRUE(b.button("Hod2")->isEnabled());
    EXPECT_EQ(b.form.game().Boxes, (Counts{0, 5, 5, 5, 5}));
}

// Plays whole games through the buttons, as a person would, until a winner is announced.
TEST(WholeGame, AgainstTheComputerEndsWithAWinner)
{
    for (const bool computerFirst : {true, false}) {
        Board b;
        b.form.show();
        b.setSettings(false, computerFirst);
        QTest::mouseClick(b.button("Hod"), Qt::LeftButton); // disabled: nothing happens
        b.form.N4Click();
        b.settle();
        int moves = 0;
        while (!b.label("Wine")->isVisible() && moves < 30) {
            ASSERT_TRUE(b.button("Hod")->isEnabled());
            const Counts &boxes = b.form.game().Boxes;
            int box = 0;
            while (boxes[box] == 0)
                ++box;
            b.play(1, QString::number(box + 1), "1");
            ++moves;
            b.settle();
        }
        EXPECT_TRUE(b.label("Wine")->isVisible());
        EXPECT_EQ(b.form.game().NonEmptyCount(), 0);
        const std::string expected =
            b.form.game().Winner() == kPlayer1 ? "Победил Игрок" : "Победил Компьютер";
        EXPECT_EQ(text(b.label("Wine")->text()), expected);
        EXPECT_TRUE(b.desktop.boxes.isEmpty());
    }
}

TEST(WholeGame, BetweenTwoPeopleWithRealClicks)
{
    Board b;
    b.form.show();
    b.setSettings(true, false);
    b.edit("Player2")->setText("Маша");
    b.form.N4Click();
    b.settle();
    // Each takes a whole box in turn; player 1 takes the fifth and last box and loses.
    int player = 1;
    for (int box = 1; box <= 5; ++box) {
        QLineEdit *sx = b.edit(player == 1 ? "SX" : "SX2");
        QLineEdit *ko = b.edit(player == 1 ? "Ko" : "Ko2");
        for (QLineEdit *field : {sx, ko}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        typeChar(sx, QString::number(box));
        typeChar(ko, "5");
        QPushButton *hod = b.button(player == 1 ? "Hod" : "Hod2");
        ASSERT_TRUE(hod->isEnabled()) << "box " << box;
        QTest::mouseClick(hod, Qt::LeftButton);
        ASSERT_EQ(b.form.game().Boxes[box - 1], 0);
        b.settle();
        player = 3 - player;
    }
    EXPECT_TRUE(b.label("Wine")->isVisible());
    EXPECT_EQ(text(b.label("Wine")->text()), "Победил Маша");
    EXPECT_FALSE(b.button("Hod")->isEnabled());
    EXPECT_FALSE(b.button("Hod2")->isEnabled());
}

TEST(MainWindow, ExitClosesTheWindowEvenDuringAGame)
{
    Board b;
    b.form.show();
    b.form.N4Click();
    b.settle();
    b.action("N5")->trigger();
    EXPECT_FALSE(b.form.isVisible());
}

} // namespace
} // namespace matches::testing
