// Event storms on the main window: seeded random clicks with every button, keys (Latin,
// Cyrillic, control characters), the menu bar and its popups, the about box; the game's
// invariants are checked after every event.
//
// ctest runs the fixed seeds below. A longer run on demand:
//   STORM_SEEDS=1,2,3,4 STORM_EVENTS=200000 ./noughts_storm_test
#include "ui/texts.h"
#include "ui/tform1.h"
#include "ui/tform2.h"

#include "common/testing/storm.h"
#include "desktop/fakedesktop.h"

#include "controls.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace noughts {
namespace {

constexpr int kDefaultEvents = 20000;
const std::vector<std::uint32_t> kDefaultSeeds = {20240601u, 7u, 1234567u};

std::vector<std::uint32_t> seeds()
{
    return common::stormSeeds(kDefaultSeeds);
}

int eventsPerSeed()
{
    return common::stormEvents(kDefaultEvents);
}

class Storm {
public:
    explicit Storm(std::uint32_t seed) : m_rng(seed)
    {
        m_form.setModalRunner([this](QDialog &dialog) { aboutBox(dialog); });
        m_form.show();
        m_form.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowExposed(&m_form); }

    // One random event; returns a description for the failure report.
    std::string step()
    {
        m_now += pick(0, 2); // the computer's clock: often the same second, sometimes not
        const int kind = pick(0, 99);
        if (kind < 30)
            return clickClient();
        if (kind < 55)
            return clickWindow();
        if (kind < 63)
            return clickPopupItem();
        if (kind < 70)
            return openMenu();
        if (kind < 85)
            return key(m_form.windowHandle());
        if (kind < 95)
            return command(N1);
        if (kind < 97)
            return command(N9);
        return command(N10);
    }

    // Returns an empty string when every invariant holds.
    std::string check()
    {
        std::ostringstream why;
        TGame &g = m_form.game();
        // The ring is all zero until the first start clears the board, then -1 for good.
        if (g.Board[0][0] == kGuard)
            m_started = true;
        int crosses = 0, noughts = 0;
        for (int r = 0; r < kBoardSize; ++r)
            for (int c = 0; c < kBoardSize; ++c) {
                const auto v = g.Board[r][c];
                const bool playing = r >= 1 && r <= 3 && c >= 1 && c <= 3;
                if (playing) {
                    if (v != kEmpty && v != kCross && v != kNought)
                        why << "cell " << r << "," << c << " holds " << v << "; ";
                    crosses += v == kCross;
                    noughts += v == kNought;
                } else if (v != (m_started ? kGuard : kEmpty)) {
                    why << "guard " << r << "," << c << " holds " << v << "; ";
                }
            }
        if (g.State != kRunning && g.State != kStopped)
            why << "State " << g.State << "; ";
        if (g.Turn != kCrossesToMove && g.Turn != kNoughtsToMove)
            why << "Turn " << g.Turn << "; ";
        if (g.Opponent != kTwoPlayers && g.Opponent != kAgainstComputer)
            why << "Opponent " << g.Opponent << "; ";
        if (g.HumanSide != kHumanNoughts && g.HumanSide != kHumanCrosses)
            why << "HumanSide " << g.HumanSide << "; ";
        if (std::abs(crosses - noughts) > 1)
            why << crosses << " crosses against " << noughts << " noughts; ";

        const bool running = g.State == kRunning;
        if (running && !m_wasRunning)
            ++started[g.Opponent == kAgainstComputer][g.HumanSide == kHumanCrosses];
        m_wasRunning = running;
        if (running) {
            for (int line = 0; line < static_cast<int>(kLines.size()); ++line)
                if (g.lineSum(line) == kThreeCrosses || g.lineSum(line) == kThreeNoughts)
                    why << "a game runs on with line " << line << " complete; ";
            if (crosses + noughts == 9)
                why << "a game runs on with a full board; ";
        }
        if (!m_aboutFault.empty()) {
            why << m_aboutFault;
            m_aboutFault.clear();
        }
        if (running && g.Opponent == kAgainstComputer &&
            g.Turn != (g.HumanSide == kHumanNoughts ? kNoughtsToMove : kCrossesToMove))
            why << "the computer's turn while waiting for a click; ";
        if (running && (g.Opponent != m_gameOpponent || g.HumanSide != m_gameSide))
            why << "options changed during a game; ";
        if (!running) {
            m_gameOpponent = g.Opponent;
            m_gameSide = g.HumanSide;
        }
        if (N1->text() != (running ? texts::kStop : texts::kStart))
            why << "N1 reads " << N1->text().toStdString() << "; ";
        if (N2->menuAction()->isEnabled() == running || N5->menuAction()->isEnabled() == running)
            why << "option menus enabled " << N2->menuAction()->isEnabled() << " while State "
                << g.State << "; ";
        if (N3->isChecked() != (g.Opponent == kAgainstComputer) ||
            N4->isChecked() == N3->isChecked())
            why << "opponent radio items disagree with Opponent; ";
        if (N6->isChecked() != (g.HumanSide == kHumanNoughts) || N7->isChecked() == N6->isChecked())
            why << "side radio items disagree with HumanSide; ";
        if (m_form.form2().isVisible())
            why << "the about box stayed open; ";
        for (; m_boxesSeen < m_desk.boxes.size(); ++m_boxesSeen) {
            const auto &box = m_desk.boxes[m_boxesSeen];
            const bool known = box.text == texts::kCrossesWon || box.text == texts::kNoughtsWon ||
                               box.text == texts::kDraw || box.text == texts::kRules;
            if (!known || box.title != texts::kAppTitle ||
                box.kind != desktop::BoxKind::Information)
                why << "unexpected box " << box.text.toStdString() << "; ";
            if (box.text != texts::kRules)
                ++endings;
        }
        return why.str();
    }

    int sent = 0;
    int endings = 0;
    int started[2][2] = {}; // [against the computer][human on crosses]
    int aboutShown = 0;
    int linksOpened() const { return static_cast<int>(m_desk.opened.size()); }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    Qt::MouseButton button()
    {
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                                  Qt::MiddleButton};
        return buttons[pick(0, 3)];
    }

    std::string mouse(QWindow *window, QPoint at, const char *what)
    {
        const Qt::MouseButton b = button();
        const bool twice = pick(0, 9) == 0;
        if (twice)
            QTest::mouseDClick(window, b, {}, at);
        else
            QTest::mouseClick(window, b, {}, at);
        ++sent;
        std::ostringstream out;
        out << what << (twice ? " double-click " : " click ") << int(b) << " at " << at.x() << ","
            << at.y();
        return out.str();
    }

    // Mostly near cell edges, where the pixel arithmetic matters.
    std::string clickClient()
    {
        auto coordinate = [this] {
            if (pick(0, 2) == 0)
                return pick(0, 359);
            return std::clamp(pick(0, 3) * 120 + pick(-2, 2), 0, 359);
        };
        const QPoint client(coordinate(), coordinate());
        const QPoint at = ClientArea->mapTo(&m_form, client);
        return mouse(m_form.windowHandle(), at, "grid");
    }

    std::string clickWindow()
    {
        const QPoint at(pick(0, m_form.width() - 1), pick(0, m_form.height() - 1));
        return mouse(m_form.windowHandle(), at, "window");
    }

    std::string clickPopupItem()
    {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || popup->actions().isEmpty() || !popup->windowHandle())
            return clickWindow();
        QAction *item = popup->actions()[pick(0, int(popup->actions().size()) - 1)];
        return mouse(popup->windowHandle(), popup->actionGeometry(item).center(),
                     qPrintable(QStringLiteral("popup item %1").arg(item->text())));
    }

    std::string openMenu()
    {
        const QList<QAction *> bar = MainMenu1->actions();
        QAction *item = bar[pick(0, int(bar.size()) - 1)];
        const QPoint at = MainMenu1->mapTo(&m_form, MainMenu1->actionGeometry(item).center());
        return mouse(m_form.windowHandle(), at,
                     qPrintable(QStringLiteral("menu bar %1").arg(item->text())));
    }

    std::string key(QWindow *window)
    {
        static const Qt::Key keys[] = {
            Qt::Key_Escape,  Qt::Key_Return,    Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab,
            Qt::Key_Backtab, Qt::Key_Left,      Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down,
            Qt::Key_Alt,     Qt::Key_F1,        Qt::Key_F10,   Qt::Key_Home,  Qt::Key_End,
            Qt::Key_Delete,  Qt::Key_Backspace, Qt::Key_Menu};
        static const QString cyrillic =
            QStringLiteral("ёйцукенгшщзхъфывапролджэячсмитьбюЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ№");
        ++sent;
        const int kind = pick(0, 3);
        if (kind == 0) {
            const Qt::Key k = keys[pick(0, int(std::size(keys)) - 1)];
            const Qt::KeyboardModifiers mods =
                pick(0, 4) == 0 ? Qt::KeyboardModifiers(Qt::AltModifier) : Qt::NoModifier;
            QTest::keyClick(window, k, mods);
            return "key " + std::to_string(int(k));
        }
        QString text;
        if (kind == 1)
            text = cyrillic.at(pick(0, int(cyrillic.size()) - 1));
        else if (kind == 2)
            text = QChar(pick(0, 1) ? pick(1, 31) : 127); // control characters
        else
            text = QChar(pick(32, 126));
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text, {});
        return "text U+" + std::to_string(text.at(0).unicode());
    }

    // The bar command and the "?" items are always within reach; trigger them as the menu
    // does. With a popup open the mouse goes to the toolkit instead, as a user's would.
    std::string command(QAction *action)
    {
        if (QApplication::activePopupWidget()) {
            if (action != N1)
                return clickPopupItem();
            const QPoint at = MainMenu1->mapTo(&m_form, MainMenu1->actionGeometry(action).center());
            return mouse(m_form.windowHandle(), at, "bar command over a popup");
        }
        ++sent;
        if (action->isEnabled())
            action->trigger();
        return "command " + action->text().toStdString();
    }

    // Stands for the modal loop of the about box: a few events inside it, then it is closed.
    void aboutBox(QDialog &dialog)
    {
        ++aboutShown;
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return;
        auto *Label1 = testing::control<QLabel>(dialog, "Label1");
        auto *Label2 = testing::control<QLabel>(dialog, "Label2");
        auto *Button1 = testing::control<QPushButton>(dialog, "Button1");
        const TGame::BoardType board = m_form.game().Board;
        const QString caption = N1->text();
        for (int i = pick(0, 4); i > 0 && dialog.isVisible(); --i) {
            const int kind = pick(0, 4);
            if (kind == 4) {
                // The main window is blocked while the box is up.
                pick(0, 1) ? clickClient() : openMenu();
                if (m_form.game().Board != board || N1->text() != caption)
                    m_aboutFault = "the main window played behind the about box; ";
            } else if (kind == 0)
                mouse(dialog.windowHandle(),
                      QPoint(pick(0, dialog.width() - 1), pick(0, dialog.height() - 1)), "about");
            else if (kind == 1)
                mouse(dialog.windowHandle(), (pick(0, 1) ? Label1 : Label2)->geometry().center(),
                      "link");
            else
                key(dialog.windowHandle());
        }
        if (dialog.isVisible() && pick(0, 1))
            mouse(dialog.windowHandle(), Button1->geometry().center(), "Всё понял");
        if (dialog.isVisible())
            dialog.reject();
    }

    std::mt19937 m_rng;
    std::int64_t m_now = 1'700'000'000;
    desktop::FakeDesktop m_desk;
    common::MersenneRandom m_random;
    TForm1 m_form{m_desk, m_random, [this] { return m_now; }};
    QWidget *ClientArea = testing::control<QWidget>(m_form, "ClientArea");
    QMenuBar *MainMenu1 = testing::control<QMenuBar>(m_form, "MainMenu1");
    QAction *N1 = testing::control<QAction>(m_form, "N1");
    QMenu *N2 = testing::control<QMenu>(m_form, "N2");
    QAction *N3 = testing::control<QAction>(m_form, "N3");
    QAction *N4 = testing::control<QAction>(m_form, "N4");
    QMenu *N5 = testing::control<QMenu>(m_form, "N5");
    QAction *N6 = testing::control<QAction>(m_form, "N6");
    QAction *N7 = testing::control<QAction>(m_form, "N7");
    QAction *N9 = testing::control<QAction>(m_form, "N9");
    QAction *N10 = testing::control<QAction>(m_form, "N10");
    bool m_started = false;
    bool m_wasRunning = false;
    std::string m_aboutFault;
    std::int32_t m_gameOpponent = kAgainstComputer;
    std::int32_t m_gameSide = kHumanNoughts;
    qsizetype m_boxesSeen = 0;
};

TEST(EventStorm, InvariantsHoldAfterEveryEvent)
{
    const int events = eventsPerSeed();
    for (std::uint32_t seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Storm storm(seed);
        ASSERT_TRUE(storm.ready());
        ASSERT_EQ(storm.check(), "");
        std::deque<std::string> recent;
        for (int i = 0; i < events; ++i) {
            recent.push_back(storm.step());
            if (recent.size() > 8)
                recent.pop_front();
            const std::string broken = storm.check();
            if (!broken.empty()) {
                std::string trail;
                for (const auto &e : recent)
                    trail += "\n  " + e;
                FAIL() << "after event " << i << ": " << broken << "\nlast events:" << trail;
            }
        }
        // The storm must have played: games ended and the about box was visited.
        EXPECT_GT(storm.endings, 0);
        EXPECT_GT(storm.aboutShown, 0);
        for (int computer = 0; computer < 2; ++computer)
            for (int crosses = 0; crosses < 2; ++crosses)
                EXPECT_GT(storm.started[computer][crosses], 0)
                    << "no game with opponent " << computer << ", human on crosses " << crosses;
        std::cout << "seed " << seed << ": " << storm.sent << " events sent, " << storm.endings
                  << " games ended, " << storm.aboutShown << " about boxes, " << storm.linksOpened()
                  << " links opened; games started (two players / computer, "
                     "human noughts / crosses): "
                  << storm.started[0][0] << " " << storm.started[0][1] << " " << storm.started[1][0]
                  << " " << storm.started[1][1] << "\n";
    }
}

} // namespace
} // namespace noughts
