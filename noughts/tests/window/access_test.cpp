// The main window and the about box without a mouse and through a screen reader's eyes:
// the board's focus frame and keys, the menus by Alt, the accessible tree, clicks that land
// between logical pixels (as at 200 %), and where the window stands.
#include "ui/tform1.h"
#include "ui/tform2.h"

#include "desktop/fakedesktop.h"

#include "controls.h"
#include "../model/boards.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace noughts {
namespace {

using testing::cellsOf;
using testing::control;

// Hands out its draws in a loop, from the start again at every reseed.
class CyclingRandom final : public common::RandomSource {
public:
    void reseed(std::uint32_t) override { m_at = 0; }
    std::uint32_t next() override { return draws.empty() ? 0 : draws[m_at++ % draws.size()]; }
    std::vector<std::uint32_t> draws;

private:
    std::size_t m_at = 0;
};

std::string str(const QString &text)
{
    return text.toStdString();
}

struct Window {
    Window()
    {
        form.setModalRunner([this](QDialog &dialog) {
            dialog.show();
            if (QTest::qWaitForWindowExposed(&dialog) && insideAbout)
                insideAbout(static_cast<TForm2 &>(dialog));
            dialog.reject();
        });
        form.show();
        exposed = QTest::qWaitForWindowExposed(&form);
        form.activateWindow();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, k, mods);
    }
    QColor pixel(int x, int y) { return ClientArea->grab().toImage().pixelColor(x, y); }

    desktop::FakeDesktop desk;
    CyclingRandom random;
    TForm1 form{desk, random, [] { return std::int64_t{7}; }};
    bool exposed = false;
    std::function<void(TForm2 &)> insideAbout;
    QWidget *ClientArea = control<QWidget>(form, "ClientArea");
    QMenuBar *MainMenu1 = control<QMenuBar>(form, "MainMenu1");
    QAction *N1 = control<QAction>(form, "N1");
    QAction *N4 = control<QAction>(form, "N4");
    QAction *N7 = control<QAction>(form, "N7");
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.exposed); }
    Window w;
};

TEST_F(Keyboard, TheBoardHasTheFocusAndShowsItsFrameOnlyOnceKeysAreUsed)
{
    EXPECT_EQ(QApplication::focusWidget(), w.ClientArea);
    const QColor white(Qt::white);
    const QColor highlight = w.form.palette().color(QPalette::Active, QPalette::Highlight);
    ASSERT_NE(highlight, white);
    // Frame pixels of cell (r, c): 4 and 5 pixels inside the cell's edges.
    auto frameAt = [&](int r, int c) {
        const int x = (c - 1) * 120, y = (r - 1) * 120;
        return w.pixel(x + 4, y + 60) == highlight && w.pixel(x + 115, y + 60) == highlight &&
               w.pixel(x + 60, y + 5) == highlight && w.pixel(x + 60, y + 114) == highlight;
    };
    EXPECT_FALSE(frameAt(1, 1)) << "a mouse player sees the grid as designed";
    EXPECT_EQ(w.pixel(4, 60), white);

    w.key(Qt::Key_Right);
    EXPECT_TRUE(frameAt(1, 2));
    EXPECT_FALSE(frameAt(1, 1));
    EXPECT_EQ(w.pixel(120 + 6, 60), white) << "two pixels wide";
    EXPECT_EQ(w.pixel(120 + 3, 60), white) << "clear of the outline";
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down); // stops at the edge
    EXPECT_TRUE(frameAt(3, 2));
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Up);
    EXPECT_TRUE(frameAt(2, 1));

    // A click puts the frame away (and on the clicked cell, for the next key).
    QTest::mouseClick(w.form.windowHandle(), Qt::LeftButton, {},
                      w.ClientArea->mapTo(&w.form, QPoint(300, 300)));
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_FALSE(frameAt(r, c)) << r << "," << c;
    w.key(Qt::Key_Up);
    EXPECT_TRUE(frameAt(2, 3));
}

// The same cells played by clicks and by keys give the same boards and the same boxes.
struct PlayCase {
    const char *name;
    bool twoPlayers;
    bool humanCrosses;
    std::vector<std::uint32_t> draws;
    std::vector<std::pair<int, int>> cells; // played in order; some are occupied or late
};

void PrintTo(const PlayCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeysPlayAsClicks : public ::testing::TestWithParam<PlayCase> {};

struct Played {
    std::vector<std::string> boards;
    std::vector<std::string> boxes;
};

Played play(const PlayCase &c, bool byKeys)
{
    Window w;
    EXPECT_TRUE(w.exposed);
    w.random.draws = c.draws;
    if (c.twoPlayers)
        w.N4->trigger();
    if (c.humanCrosses)
        w.N7->trigger();
    w.N1->trigger();
    Played out;
    out.boards.push_back(cellsOf(w.form.game()));
    Cell at{1, 1};
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
        const auto [r, col] = c.cells[i];
        if (byKeys) {
            for (; at.row < r; ++at.row)
                w.key(Qt::Key_Down);
            for (; at.row > r; --at.row)
                w.key(Qt::Key_Up);
            for (; at.column < col; ++at.column)
                w.key(Qt::Key_Right);
            for (; at.column > col; --at.column)
                w.key(Qt::Key_Left);
            // Space, Return and Enter in turn.
            const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
            w.key(keys[i % 3]);
        } else {
            QTest::mouseClick(
                w.form.windowHandle(), Qt::LeftButton, {},
                w.ClientArea->mapTo(&w.form, QPoint((col - 1) * 120 + 60, (r - 1) * 120 + 60)));
        }
        out.boards.push_back(cellsOf(w.form.game()));
    }
    for (const auto &box : w.desk.boxes)
        out.boxes.push_back(str(box.title) + ": " + str(box.text));
    return out;
}

TEST_P(KeysPlayAsClicks, SameBoardsAndMessages)
{
    const Played clicks = play(GetParam(), false);
    const Played keys = play(GetParam(), true);
    EXPECT_EQ(keys.boards, clicks.boards);
    EXPECT_EQ(keys.boxes, clicks.boxes);
    EXPECT_FALSE(clicks.boxes.empty()) << "each case plays to the end";
}

INSTANTIATE_TEST_SUITE_P(
    Games, KeysPlayAsClicks,
    ::testing::Values(
        PlayCase{"TwoPlayersCrossesWinWithAnOccupiedCellOnTheWay",
                 true,
                 false,
                 {},
                 {{1, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {3, 3}}},
        PlayCase{"ComputerBlocksAndWins", false, true, {1, 1}, {{1, 1}, {1, 2}, {3, 3}, {2, 1}}},
        PlayCase{
            "ComputerOpensAndTheHumanLoses", false, false, {2, 0, 0, 0}, {{3, 3}, {3, 2}, {1, 1}}},
        PlayCase{"Draw",
                 true,
                 false,
                 {},
                 {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 1}, {2, 3}, {3, 2}, {3, 1}, {3, 3}}}),
    [](const ::testing::TestParamInfo<PlayCase> &info) { return std::string(info.param.name); });

TEST_F(Keyboard, KeysDoNothingWhileStopped)
{
    w.key(Qt::Key_Space);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Return);
    EXPECT_EQ(cellsOf(w.form.game()), ".........");
    EXPECT_EQ(w.form.game().State, kStopped);
    EXPECT_TRUE(w.desk.boxes.isEmpty());
}

TEST_F(Keyboard, AltReachesTheMenuBarAndItsCommands)
{
    w.key(Qt::Key_Alt);
    EXPECT_EQ(w.MainMenu1->activeAction(), w.N1) << "Alt selects the first item of the bar";
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.form.game().State, kRunning) << "Return on СТАРТ starts a game";
    EXPECT_EQ(cellsOf(w.form.game()).find('X') != std::string::npos, true);
    w.key(Qt::Key_Alt);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.form.game().State, kStopped);

    // Alt, two to the right ("Выбор игрока"), open, down to "Крестики", choose.
    w.key(Qt::Key_Alt);
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Down);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.N7->isChecked());
    EXPECT_EQ(w.form.game().HumanSide, kHumanCrosses);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.ClientArea) << "the focus returns to the board";
}

// After Alt or F10 the keyboard user sees which item of the bar is selected, as an open menu's item
// is shown; a mouse user sees the bar as the application's style draws it, the pointer over
// an item changing nothing.
TEST_F(Keyboard, AltAndF10HighlightTheSelectedBarItemAndThePointerDoesNot)
{
    QMenuBar *bar = w.MainMenu1;
    QAction *N2 = control<QMenu>(w.form, "N2")->menuAction();
    auto pixels = [](QWidget *widget) {
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto shot = [&] { return pixels(bar); };
    auto part = [&](const QImage &image, QAction *action) {
        const qreal ratio = image.devicePixelRatio();
        const QRect area = bar->actionGeometry(action);
        return image.copy(QRect((area.topLeft() * ratio), (area.size() * ratio)));
    };
    const QColor highlight = bar->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&](const QImage &image, QAction *action) {
        const QImage item = part(image, action);
        for (int y = 0; y < item.height(); ++y)
            for (int x = 0; x < item.width(); ++x)
                if (item.pixelColor(x, y) == highlight)
                    return true;
        return false;
    };

    const QImage rest = shot();
    QMenuBar plain;
    plain.addActions(bar->actions());
    plain.setFont(bar->font());
    plain.resize(bar->size());
    EXPECT_EQ(pixels(&plain), rest) << "at rest the bar is the style's own";

    QTest::mouseMove(w.form.windowHandle(), bar->mapTo(&w.form, bar->actionGeometry(N2).center()));
    ASSERT_EQ(bar->activeAction(), N2) << "the pointer selects the item it is over";
    EXPECT_EQ(shot(), rest) << "and that shows nothing";
    QTest::mouseMove(w.form.windowHandle(), w.ClientArea->mapTo(&w.form, QPoint(180, 180)));

    // Alt, and F10 as the program's keyboard conventions give it; Escape or F10 again ends.
    const std::pair<Qt::Key, Qt::Key> keys[] = {{Qt::Key_Alt, Qt::Key_Escape},
                                                {Qt::Key_F10, Qt::Key_F10}};
    for (auto [open, close] : keys) {
        SCOPED_TRACE(QKeySequence(open).toString().toStdString());
        w.key(open);
        ASSERT_EQ(bar->activeAction(), w.N1);
        QImage now = shot();
        EXPECT_TRUE(highlighted(now, w.N1)) << "СТАРТ is shown selected";
        EXPECT_FALSE(highlighted(rest, w.N1));
        EXPECT_EQ(part(now, N2), part(rest, N2));

        w.key(Qt::Key_Right);
        ASSERT_EQ(bar->activeAction(), N2);
        now = shot();
        EXPECT_TRUE(highlighted(now, N2));
        EXPECT_EQ(part(now, w.N1), part(rest, w.N1)) << "the highlight moves with the arrow";

        w.key(close);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_EQ(shot(), rest) << "the bar is left as it was";
        EXPECT_EQ(QApplication::focusWidget(), w.ClientArea);
    }
}

// --- Screen reader ---------------------------------------------------------------------

class Accessible : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.exposed); }
    QAccessibleInterface *board() { return QAccessible::queryAccessibleInterface(w.ClientArea); }
    Window w;
};

TEST_F(Accessible, WindowsReportTheirRoles)
{
    QAccessibleInterface *main = QAccessible::queryAccessibleInterface(&w.form);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(main->text(QAccessible::Name), QStringLiteral("Гридаль v1.6"));
    QAccessibleInterface *about = QAccessible::queryAccessibleInterface(&w.form.form2());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->role(), QAccessible::Dialog);
    EXPECT_EQ(about->text(QAccessible::Name), QStringLiteral("О программе "));
}

TEST_F(Accessible, BoardNamesItsNineCellsByRowColumnAndContent)
{
    QAccessibleInterface *b = board();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(QAccessible::Name), QStringLiteral("Игровое поле"));
    ASSERT_EQ(b->childCount(), 9);
    EXPECT_EQ(b->child(1)->text(QAccessible::Name), QStringLiteral("ряд 1, столбец 2: пусто"));

    w.N4->trigger();
    w.N1->trigger();
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Space); // a cross in (1,2)
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Space); // a nought in (3,3)
    const char *const expected[] = {
        "ряд 1, столбец 1: пусто", "ряд 1, столбец 2: крестик", "ряд 1, столбец 3: пусто",
        "ряд 2, столбец 1: пусто", "ряд 2, столбец 2: пусто",   "ряд 2, столбец 3: пусто",
        "ряд 3, столбец 1: пусто", "ряд 3, столбец 2: пусто",   "ряд 3, столбец 3: нолик",
    };
    for (int i = 0; i < 9; ++i) {
        QAccessibleInterface *cell = b->child(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(str(cell->text(QAccessible::Name)), expected[i]);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->parent(), b);
        EXPECT_EQ(b->indexOfChild(cell), i);
        EXPECT_EQ(b->child(i), cell) << "the same interface every time";
        EXPECT_EQ(b->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
        EXPECT_EQ(cell->rect().size(), QSize(120, 120));
        EXPECT_EQ(cell->state().focused, i == 8) << i;
    }
    EXPECT_EQ(b->focusChild(), b->child(8));

    // A three by three table whose cells know their row and column.
    QAccessibleTableInterface *table = b->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table->cellAt(i / 3, i % 3), b->child(i));
        QAccessibleTableCellInterface *cell = b->child(i)->tableCellInterface();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->rowIndex(), i / 3);
        EXPECT_EQ(cell->columnIndex(), i % 3);
        EXPECT_EQ(cell->table(), b);
    }
    EXPECT_EQ(table->cellAt(3, 0), nullptr);
}

TEST_F(Accessible, PressOnACellPlaysItAsSpaceWould)
{
    QAccessibleInterface *b = board();
    auto press = [&](int index) {
        QAccessibleActionInterface *action = b->child(index)->actionInterface();
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
    };
    press(4);
    EXPECT_EQ(cellsOf(w.form.game()), ".........") << "stopped: nothing";
    w.N4->trigger();
    w.N1->trigger();
    press(4);
    press(4); // occupied: nothing
    press(0);
    EXPECT_EQ(cellsOf(w.form.game()), "O...X....");
    EXPECT_EQ(b->focusChild(), b->child(0)) << "the focus frame follows";
}

// The option items of a running game, pressed as a screen reader presses them: the submenus
// are disabled, and so must be the items in them, or a press changes the sides mid-game.
TEST_F(Accessible, OptionItemsCannotBePressedWhileAGameRuns)
{
    auto item = [&](const char *menu, int index) {
        QAccessibleInterface *items =
            QAccessible::queryAccessibleInterface(control<QMenu>(w.form, menu));
        return items ? items->child(index) : nullptr;
    };
    auto press = [](QAccessibleInterface *item) {
        QAccessibleActionInterface *action = item->actionInterface();
        ASSERT_NE(action, nullptr);
        action->doAction(QAccessibleActionInterface::pressAction());
    };
    struct Option {
        const char *menu;
        int index;
        const char *action;
        const char *name;
    };
    const Option options[] = {{"N2", 0, "N3", "Против компьютера"},
                              {"N2", 1, "N4", "Два игрока"},
                              {"N5", 0, "N6", "Нолики"},
                              {"N5", 1, "N7", "Крестики"}};

    w.random.draws = {0, 0, 0, 2}; // (1,1), else (1,3)
    w.N1->trigger();
    ASSERT_EQ(cellsOf(w.form.game()), "X........");
    for (const Option &option : options) {
        QAccessibleInterface *it = item(option.menu, option.index);
        ASSERT_NE(it, nullptr) << option.name;
        EXPECT_EQ(str(it->text(QAccessible::Name)), option.name);
        EXPECT_TRUE(it->state().disabled) << option.name;
        press(it);
        control<QAction>(w.form, option.action)->trigger(); // a shortcut's path
    }
    EXPECT_EQ(w.form.game().Opponent, kAgainstComputer);
    EXPECT_EQ(w.form.game().HumanSide, kHumanNoughts);
    EXPECT_FALSE(w.N4->isChecked());
    EXPECT_FALSE(w.N7->isChecked());
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Space);
    EXPECT_EQ(cellsOf(w.form.game()), "XOX......") << "the computer still answers with crosses";

    w.N1->trigger(); // stopped: the items can be chosen again
    for (const Option &option : options)
        EXPECT_FALSE(item(option.menu, option.index)->state().disabled) << option.name;
    press(item("N5", 1));
    press(item("N2", 1));
    EXPECT_TRUE(w.N7->isChecked());
    EXPECT_EQ(w.form.game().HumanSide, kHumanCrosses);
    EXPECT_TRUE(w.N4->isChecked());
    EXPECT_EQ(w.form.game().Opponent, kTwoPlayers);
}

// Every control a user can reach has a name; windows have theirs.
void walk(QAccessibleInterface *node, const std::string &path,
          std::set<QAccessibleInterface *> &seen, std::vector<std::string> &unnamed, int &reachable)
{
    if (!node || !node->isValid() || !seen.insert(node).second)
        return;
    static const std::set<QAccessible::Role> interactive = {
        QAccessible::PushButton,  QAccessible::MenuItem,     QAccessible::CheckBox,
        QAccessible::RadioButton, QAccessible::Link,         QAccessible::Cell,
        QAccessible::Table,       QAccessible::EditableText, QAccessible::ComboBox,
        QAccessible::Window,      QAccessible::Dialog};
    const QAccessible::State state = node->state();
    const bool control = state.focusable || interactive.count(node->role()) > 0;
    const std::string here = path + "/" + std::to_string(int(node->role()));
    if (control) {
        ++reachable;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(here);
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), here, seen, unnamed, reachable);
}

TEST_F(Accessible, NoReachableControlIsWithoutAName)
{
    for (QWidget *window :
         {static_cast<QWidget *>(&w.form), static_cast<QWidget *>(&w.form.form2())}) {
        std::set<QAccessibleInterface *> seen;
        std::vector<std::string> unnamed;
        int reachable = 0;
        walk(QAccessible::queryAccessibleInterface(window), str(window->objectName()), seen,
             unnamed, reachable);
        EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
        // The main window: itself, the board, its nine cells, the bar's four items and six
        // menu items; the about box: itself, the memo, two links and the button.
        EXPECT_GE(reachable, window == &w.form ? 21 : 5) << str(window->objectName());
    }
}

TEST_F(Accessible, AboutBoxControlsAreNamedAndReachableByTab)
{
    std::vector<std::string> order;
    w.insideAbout = [&](TForm2 &about) {
        about.activateWindow();
        auto focus = [&] { return about.focusWidget(); };
        order.push_back(str(focus() ? focus()->objectName() : QString()));
        for (int i = 0; i < 4 && focus(); ++i) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            order.push_back(str(focus()->objectName()));
        }
        // Space on the focused link opens it, Return on the button closes the box.
        QTest::keyClick(control<QLabel>(about, "Label2"), Qt::Key_Space);
        QTest::keyClick(control<QPushButton>(about, "Button1"), Qt::Key_Return);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    };
    control<QAction>(w.form, "N10")->trigger();
    EXPECT_EQ(order, (std::vector<std::string>{"Button1", "Memo1", "Label1", "Label2", "Button1"}));
    EXPECT_EQ(w.desk.opened, QStringList{QStringLiteral("http://www.example.org/gridal")});

    // Escape closes it as well, from the focus it opens with.
    bool closed = false;
    w.insideAbout = [&](TForm2 &about) {
        about.activateWindow();
        QTest::keyClick(about.focusWidget(), Qt::Key_Escape);
        closed = !about.isVisible() && about.result() == QDialog::Rejected;
    };
    control<QAction>(w.form, "N10")->trigger();
    EXPECT_TRUE(closed);
}

// --- Scale and place --------------------------------------------------------------------

struct PressCase {
    const char *name;
    double x, y; // logical client position, as at 200 % half a logical pixel is one device pixel
    const char *after;
};

void PrintTo(const PressCase &c, std::ostream *os)
{
    *os << c.name;
}

class BetweenPixels : public ::testing::TestWithParam<PressCase> {};

TEST_P(BetweenPixels, PressPlaysTheCellUnderTheFloorOfItsPosition)
{
    Window w;
    ASSERT_TRUE(w.exposed);
    w.N4->trigger();
    w.N1->trigger();
    QWindow *window = w.form.windowHandle();
    const QPointF local =
        QPointF(w.ClientArea->mapTo(&w.form, QPoint())) + QPointF(GetParam().x, GetParam().y);
    const QPointF global = window->mapToGlobal(local.toPoint()) + (local - local.toPoint());
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, {}, 0);
    qt_handleMouseEvent(window, local, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        0);
    EXPECT_EQ(cellsOf(w.form.game()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    HalfPixels, BetweenPixels,
    ::testing::Values(PressCase{"DeviceX239IsColumn1", 119.5, 200, "...X....."},
                      PressCase{"DeviceX240IsColumn2", 120, 200, "....X...."},
                      PressCase{"DeviceY239IsRow1", 200, 119.5, ".X......."},
                      PressCase{"DeviceX479IsColumn2", 239.5, 60, ".X......."},
                      PressCase{"TopLeftHalfPixelIgnored", 0.5, 0.5, "........."},
                      PressCase{"LeftHalfPixelIgnored", 0.5, 60, "........."},
                      PressCase{"TopHalfPixelIgnored", 300, 0.5, "........."},
                      PressCase{"FirstWholePixelPlays", 1, 1, "X........"},
                      PressCase{"LastDevicePixelPlays", 359.5, 359.5, "........X"}),
    [](const ::testing::TestParamInfo<PressCase> &info) { return std::string(info.param.name); });

TEST(Placement, FrameStandsWhereTheDesignPutsItAndWindowsAreFixed)
{
    Window w;
    ASSERT_TRUE(w.exposed);
    w.form.placeAsDesigned();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.form.frameGeometry().topLeft(), QPoint(240, 116));
    EXPECT_TRUE(w.form.screen()->availableGeometry().contains(w.form.frameGeometry()));
    for (QWidget *window :
         {static_cast<QWidget *>(&w.form), static_cast<QWidget *>(&w.form.form2())}) {
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << str(window->objectName());
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
    EXPECT_EQ(w.ClientArea->size(), QSize(360, 360));
}

} // namespace
} // namespace noughts
