// The program by keyboard and screen reader: default buttons, where the focus goes after a
// move, the Tab order, and the accessible tree with a name for every control it can reach.
#include "board.h"

#include "ui/tform3.h"
#include "ui/tform4.h"
#include "ui/texts.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <set>

namespace matches::testing {
namespace {

void typeChar(QWidget *field, const QString &ch)
{
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, ch, {});
}

// The window shown and active, with a new game begun («Новая») in these settings.
void beginActiveGame(Board &b, bool twoPeople, bool opponentFirst)
{
    b.form.show();
    QApplication::setActiveWindow(&b.form);
    b.setSettings(twoPeople, opponentFirst);
    b.form.N4Click();
    b.settle();
}

TEST(DialogKeys, ReturnPressesOkInEveryDialog)
{
    Board b;
    b.form.show();
    b.setSettings(false, true);
    QDialog *dialogs[] = {&b.form.form2(), &b.form.form3(), &b.form.form4()};
    const char *items[] = {"N6", "N7", "N8"};
    for (int i = 0; i < 3; ++i) {
        bool closed = false;
        b.answer = [&](QDialog &d) {
            auto *ok = d.findChild<QPushButton *>("Button1");
            EXPECT_TRUE(ok->isDefault()) << text(d.windowTitle());
            if (auto *two = d.findChild<QRadioButton *>("RadioButton2")) {
                two->setChecked(true);
                d.findChild<QCheckBox *>("pipi")->setChecked(false);
            }
            QWidget *focus = d.focusWidget() ? d.focusWidget() : &d;
            QTest::keyClick(focus, Qt::Key_Return);
            closed = !d.isVisible();
        };
        b.action(items[i])->trigger();
        EXPECT_TRUE(closed) << text(dialogs[i]->windowTitle()) << ": Return closes it";
    }
    // Return on the settings applied them, as "Ок" does.
    EXPECT_EQ(b.form.game().Mode, kModeTwoPeople);
    EXPECT_EQ(b.form.game().LastMover, kPlayer2);
}

TEST(DialogKeys, DialogsAreFixedWithoutMaximise)
{
    Board b;
    for (QDialog *d :
         {static_cast<QDialog *>(&b.form.form2()), static_cast<QDialog *>(&b.form.form3()),
          static_cast<QDialog *>(&b.form.form4())}) {
        EXPECT_EQ(d->minimumSize(), d->maximumSize()) << text(d->windowTitle());
        EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint) << text(d->windowTitle());
    }
}

// Presses a move button from the keyboard, where it has the focus.
void pressByKeyboard(QPushButton *button)
{
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
}

TEST(MoveFocus, AfterPlayerOnesMoveTheFocusGoesToABoxFieldNotToAName)
{
    struct Case {
        bool twoPeople;
        const char *expected;
    };
    for (const Case c : {Case{false, "SX"}, Case{true, "SX2"}}) {
        Board b;
        beginActiveGame(b, c.twoPeople, false);
        b.edit("SX")->setText("1");
        b.edit("Ko")->setText("1");
        pressByKeyboard(b.button("Hod"));
        ASSERT_FALSE(b.button("Hod")->isEnabled()) << "the move was made";
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), c.expected);
        // The next digit typed replaces the box number; no name is touched.
        typeChar(focus, "3");
        EXPECT_EQ(text(static_cast<QLineEdit *>(focus)->text()), "3");
        EXPECT_EQ(text(b.edit("Player1")->text()), "Игрок");
        EXPECT_EQ(text(b.edit("Player2")->text()), "Компьютер");
    }
}

TEST(MoveFocus, TheWindowOpensWithTheFocusOnPlayerOnesBoxField)
{
    Board b;
    b.form.show();
    QApplication::setActiveWindow(&b.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.form));
    EXPECT_EQ(QApplication::focusWidget(), b.edit("SX"));
    EXPECT_FALSE(b.edit("Player1")->hasSelectedText());
    typeChar(QApplication::focusWidget(), "4");
    EXPECT_EQ(text(b.edit("SX")->text()), "4") << "the digit typed replaces the one shown";
}

// The keys a user presses, sent to whatever has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no focus for key " << key;
    QTest::keyClick(focus, key, modifiers);
}
void typeInFocus(const QString &text)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    for (const QChar ch : text)
        typeChar(QApplication::focusWidget(), ch);
}
std::string focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "(none)";
}

// "Игра", "Новая" by keys: F10 opens the menu bar on "Игра", Down its menu, Return the first item.
void newGameByKeys()
{
    press(Qt::Key_F10);
    press(Qt::Key_Down);
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Down opened no menu";
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
}

Board *openBoard(std::unique_ptr<Board> &owner)
{
    owner = std::make_unique<Board>();
    owner->form.show();
    QApplication::setActiveWindow(&owner->form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner->form));
    return owner.get();
}

TEST(Keys, ReturnAndKeypadEnterOnTheFocusedMoveButtonMakeTheMove)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &k : keys) {
        std::unique_ptr<Board> owner;
        Board &b = *openBoard(owner);
        b.setSettings(false, false);
        newGameByKeys();
        b.settle();
        ASSERT_TRUE(b.button("Hod")->isEnabled());
        // Box 2, three matches, then the button: all typed.
        typeInFocus("2");
        press(Qt::Key_Tab);
        typeInFocus("3");
        press(Qt::Key_Tab);
        ASSERT_EQ(focusName(), "Hod");
        press(k.key, k.modifiers);
        EXPECT_EQ(b.form.game().Boxes[1], 2) << "key " << k.key;
        EXPECT_FALSE(b.button("Hod")->isEnabled());
        EXPECT_EQ(focusName(), "SX");
    }
}

TEST(Keys, F10OpensTheMenuBarAndClosesIt)
{
    std::unique_ptr<Board> owner;
    Board &b = *openBoard(owner);
    QMenuBar *bar = b.form.menuBar();
    const QImage atRest = bar->grab().toImage();
    const auto highlighted = [bar] {
        const QImage image = bar->grab().toImage();
        const QColor highlight = bar->palette().color(QPalette::Highlight);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        return count;
    };
    press(Qt::Key_F10);
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_GT(highlighted(), 50) << "the item the keyboard stands on is marked";
    const auto *game = b.form.findChild<QMenu *>(QStringLiteral("N1"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(bar->activeAction(), game->menuAction()) << "«Игра» highlighted";
    press(Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->grab().toImage(), atRest);
    EXPECT_EQ(focusName(), "SX");
}

TEST(FocusTraps, AFocusedControlHiddenByNewGameHandsTheFocusToTheBoxNumber)
{
    std::unique_ptr<Board> owner;
    Board &b = *openBoard(owner);
    // Between two people, player 1 takes the last match by keys: the focus goes on to
    // player 2's box number, and there the game ends.
    b.setSettings(true, false);
    newGameByKeys();
    b.settle();
    b.form.game().Boxes = {0, 0, 0, 0, 1};
    typeInFocus("5");
    press(Qt::Key_Tab);
    typeInFocus("1");
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    b.settle();
    ASSERT_TRUE(b.label("Wine")->isVisible());
    ASSERT_EQ(focusName(), "SX2");

    // Against the computer now; the user goes back into player 2's count, still shown.
    b.setSettings(false, false);
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusName(), "Ko2");
    // "Новая" hides it: the focus is on player 1's box number, and the digit typed lands
    // there, not in the name.
    newGameByKeys();
    EXPECT_FALSE(b.edit("Ko2")->isVisible());
    EXPECT_EQ(focusName(), "SX");
    EXPECT_FALSE(b.edit("Player1")->hasSelectedText());
    typeInFocus("3");
    EXPECT_EQ(text(b.edit("SX")->text()), "3");
    EXPECT_EQ(text(b.edit("Player1")->text()), "Игрок");
}

TEST(FocusTraps, NewGameAndTheSettingsLeaveTheOpenersDigitSelected)
{
    const struct {
        bool twoPeople, opponentFirst;
        const char *opener;
    } cases[] = {
        {false, false, "SX"}, {false, true, "SX"}, {true, false, "SX"}, {true, true, "SX2"}};
    for (const auto &c : cases) {
        std::unique_ptr<Board> owner;
        Board &b = *openBoard(owner);
        const std::string label = std::string(c.twoPeople ? "two people" : "computer") +
                                  (c.opponentFirst ? ", opponent first" : "");
        // The settings closed with Return: the box number's digit is selected.
        b.answer = [&c](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(c.twoPeople ? "RadioButton2" : "RadioButton1")
                ->setChecked(true);
            dialog.findChild<QCheckBox *>("pipi")->setChecked(c.opponentFirst);
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        };
        b.action("N6")->trigger();
        b.answer = nullptr;
        QApplication::setActiveWindow(&b.form);
        ASSERT_EQ(focusName(), "SX") << label;
        typeInFocus("4");
        EXPECT_EQ(text(b.edit("SX")->text()), "4") << label;

        newGameByKeys();
        EXPECT_EQ(focusName(), c.opener) << label;
        typeInFocus("2");
        EXPECT_EQ(text(b.edit(c.opener)->text()), "2") << label;
        EXPECT_EQ(text(b.edit("Player1")->text()), "Игрок") << label;
        EXPECT_EQ(text(b.edit("Player2")->text()), "Компьютер") << label;
    }
}

TEST(MoveFocus, AfterPlayerTwosMoveTheFocusGoesToPlayerOnesBoxField)
{
    Board b;
    beginActiveGame(b, true, true);
    b.edit("SX2")->setText("2");
    b.edit("Ko2")->setText("1");
    pressByKeyboard(b.button("Hod2"));
    ASSERT_FALSE(b.button("Hod2")->isEnabled());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), b.edit("SX"));
    b.settle();
    EXPECT_TRUE(b.button("Hod")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), b.edit("SX"));
}

TEST(MoveFocus, TheLastMoveAndAbandoningLeaveNoNameSelected)
{
    Board b;
    beginActiveGame(b, false, false);
    b.button("Hod")->setFocus(Qt::TabFocusReason);
    b.form.N9Click(); // "Закончить" while the focus is on "Ходить"
    EXPECT_EQ(QApplication::focusWidget(), b.edit("SX"));
    EXPECT_FALSE(b.edit("Player1")->hasSelectedText());
    EXPECT_FALSE(b.edit("Player2")->hasSelectedText());
}

TEST(TabOrder, GoesPanelByPanelEachDownToItsMoveButton)
{
    Board b;
    const std::vector<std::string> expected = {"Player1", "SX",  "Ko",  "Hod",
                                               "Player2", "SX2", "Ko2", "Hod2"};
    const std::set<std::string> controls(expected.begin(), expected.end());
    // The focus chain, from player 1's name round to it again.
    std::vector<std::string> chain;
    QWidget *w = b.edit("Player1");
    do {
        if (const std::string name = w->objectName().toStdString(); controls.count(name))
            chain.push_back(name);
        w = w->nextInFocusChain();
    } while (w != b.edit("Player1"));
    EXPECT_EQ(chain, expected);

    // With real Tab keys: only what is shown and enabled is a stop, so against the computer
    // the count leads to "Ходить" and not through the computer's name.
    const struct {
        bool twoPeople;
        std::vector<std::string> walked;
    } cases[] = {
        {true, {"Player1", "SX", "Ko", "Hod", "Player2", "SX2", "Ko2", "Player1"}},
        {false, {"Player1", "SX", "Ko", "Hod", "Player2", "Player1"}},
    };
    for (const auto &c : cases) {
        Board game;
        beginActiveGame(game, c.twoPeople, false);
        ASSERT_TRUE(game.button("Hod")->isEnabled());
        game.edit("Player1")->setFocus(Qt::TabFocusReason);
        std::vector<std::string> walked = {"Player1"};
        for (std::size_t i = 1; i < c.walked.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        EXPECT_EQ(walked, c.walked) << (c.twoPeople ? "two people" : "against the computer");
    }
}

TEST(CounterNames, SayTheBoxAndItsCountWithTheRussianPlural)
{
    const struct {
        int count;
        const char *name;
    } cases[] = {{0, "Коробок 2: 0 спичек"},   {1, "Коробок 2: 1 спичка"},
                 {2, "Коробок 2: 2 спички"},   {4, "Коробок 2: 4 спички"},
                 {5, "Коробок 2: 5 спичек"},   {11, "Коробок 2: 11 спичек"},
                 {12, "Коробок 2: 12 спичек"}, {21, "Коробок 2: 21 спичка"},
                 {22, "Коробок 2: 22 спички"}, {25, "Коробок 2: 25 спичек"}};
    for (const auto &c : cases)
        EXPECT_EQ(text(texts::counterName(2, c.count)), c.name);
}

TEST(CounterNames, FollowTheCountersAsTheyChange)
{
    Board b;
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ(b.counter(box)->accessibleName(), texts::counterName(box, 5));
    b.form.game().Boxes = {0, 1, 2, 3, 4};
    b.form.KurTimer();
    EXPECT_EQ(text(b.counter(3)->accessibleName()), "Коробок 3: 2 спички");
    EXPECT_EQ(text(b.counter(1)->accessibleName()), "Коробок 1: 0 спичек");
    EXPECT_EQ(text(b.counter(2)->accessibleName()), "Коробок 2: 1 спичка");
    QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(b.counter(5));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(text(counter->text(QAccessible::Name)), "Коробок 5: 4 спички");
}

// Every interface below root that a user can reach: shown, and focusable or one of the
// controls a screen reader lists.
void collectUnnamed(QAccessibleInterface *iface, std::vector<std::string> &unnamed, int &seen,
                    int depth = 0)
{
    ASSERT_LT(depth, 20);
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        const QAccessible::Role role = child->role();
        const auto *widget = qobject_cast<const QWidget *>(child->object());
        const bool focusable = widget && (widget->focusPolicy() & Qt::TabFocus);
        const bool control = role == QAccessible::PushButton || role == QAccessible::RadioButton ||
                             role == QAccessible::CheckBox || role == QAccessible::EditableText ||
                             role == QAccessible::Link || role == QAccessible::MenuItem;
        if (focusable || control) {
            ++seen;
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.push_back(
                    (widget ? widget->objectName() : QStringLiteral("?")).toStdString() +
                    " (role " + std::to_string(role) + ")");
        }
        collectUnnamed(child, unnamed, seen, depth + 1);
    }
}

TEST(AccessibleTree, EveryReachableControlHasANameAndWindowsTheirRoles)
{
    Board b;
    b.setSettings(true, false);
    b.form.N4Click(); // player 2's controls shown
    b.form.show();
    const struct {
        QWidget *window;
        QAccessible::Role role;
        int atLeast; // controls expected in the tree, so that an empty walk cannot pass
    } windows[] = {{&b.form, QAccessible::Window, 8},
                   {&b.form.form2(), QAccessible::Dialog, 4},
                   {&b.form.form3(), QAccessible::Dialog, 2},
                   {&b.form.form4(), QAccessible::Dialog, 4}};
    for (const auto &w : windows) {
        w.window->show();
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(w.window);
        ASSERT_NE(root, nullptr) << "no accessible interface without a bridge";
        EXPECT_EQ(root->role(), w.role) << text(w.window->windowTitle());
        EXPECT_EQ(root->text(QAccessible::Name), w.window->windowTitle());
        std::vector<std::string> unnamed;
        int seen = 0;
        collectUnnamed(root, unnamed, seen);
        EXPECT_GE(seen, w.atLeast) << text(w.window->windowTitle());
        EXPECT_TRUE(unnamed.empty())
            << text(w.window->windowTitle()) << ": " << ::testing::PrintToString(unnamed);
        if (w.window != &b.form)
            w.window->hide();
    }

    // The counters are pictures that carry state: the tree names them by their counts.
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&b.form);
    std::vector<std::string> counters;
    std::function<void(QAccessibleInterface *)> find = [&](QAccessibleInterface *iface) {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            if (!child)
                continue;
            if (child->text(QAccessible::Name).startsWith(QStringLiteral("Коробок ")))
                counters.push_back(text(child->text(QAccessible::Name)));
            find(child);
        }
    };
    find(root);
    EXPECT_EQ(counters, (std::vector<std::string>{"Коробок 1: 5 спичек", "Коробок 2: 5 спичек",
                                                  "Коробок 3: 5 спичек", "Коробок 4: 5 спичек",
                                                  "Коробок 5: 5 спичек"}));
    // The fields say what they hold and whose they are.
    EXPECT_EQ(text(QAccessible::queryAccessibleInterface(b.edit("SX2"))->text(QAccessible::Name)),
              "Номер коробка, Игрок 2");
    EXPECT_EQ(
        text(QAccessible::queryAccessibleInterface(b.edit("Player1"))->text(QAccessible::Name)),
        "Игрок 1");
}

} // namespace
} // namespace matches::testing
