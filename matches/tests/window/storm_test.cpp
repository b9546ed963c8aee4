// A storm of seeded random user events on the main window, with the timers running and every
// box answered at once, checking the game's invariants after each event.
// A longer or different run by hand: STORM_SEEDS=1,2,3 STORM_EVENTS=200000 matches_storm_test
// (events per seed; odd seeds run with quick timers, even ones with the 10 ms timers).
#include "board.h"

#include "ui/texts.h"

#include "common/testing/storm.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <random>
#include <sstream>

namespace matches::testing {
namespace {

using Counts = std::array<std::int32_t, kBoxCount>;

// What a person might type: digits, Latin and Cyrillic letters, blanks, signs, a tab.
const QString kCharacters = QString::fromUtf8(
    "0123456789012345abcxyzAZ абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЯЁ.,-+e/\\'\"%\t");
const Qt::Key kControlKeys[] = {Qt::Key_Backspace, Qt::Key_Delete,  Qt::Key_Return, Qt::Key_Escape,
                                Qt::Key_Tab,       Qt::Key_Backtab, Qt::Key_Left,   Qt::Key_Right,
                                Qt::Key_Home,      Qt::Key_End,     Qt::Key_Space,  Qt::Key_Up,
                                Qt::Key_Down,      Qt::Key_F10,     Qt::Key_Alt};
const Qt::Key kControlLetters[] = {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z};
// "Новая" and "Выйти" less often than the rest, so that games get played to their end.
const char *const kMenuItems[] = {"N4", "N9", "N5", "N6", "N7", "N8", "N6", "N7",
                                  "N8", "N6", "N7", "N8", "N6", "N7", "N8"};
const char *const kPasted[] = {"",   "0",  "6", "-1", "1.5", "я",
                               " ",  "3",  "5", "9",  "1e0", "Очень длинное имя игрока",
                               "\t", "nan"};

// The computer's generator, telling the storm each time a computer step begins: the step
// reseeds it first.
class WatchedRandom final : public common::RandomSource {
public:
    explicit WatchedRandom(std::function<void()> onStep) : m_onStep(std::move(onStep)) {}
    void reseed(std::uint32_t seed) override
    {
        m_onStep();
        m_inner.reseed(seed);
    }
    std::uint32_t next() override { return m_inner.next(); }

private:
    std::function<void()> m_onStep;
    common::MersenneRandom m_inner;
};

class Storm {
public:
    /// With quickTimers every timer fires about as soon as it is armed, so the steps
    /// interleave with the storm's events in many orders; without, they keep their 10 ms and
    /// many events come between two steps, as from a very quick hand.
    Storm(std::uint32_t seed, bool quickTimers)
        : m_computerRandom([this] { computerStep(); }), b(m_computerRandom), m_random(seed)
    {
        if (quickTimers)
            for (const char *name : {"Kur", "Sta", "Win", "AI", "Timer1"})
                b.timer(name)->setInterval(1);
        b.desktop.onBox = [](const desktop::FakeDesktop::Box &) {
            // A real box runs a nested event loop; the timers keep ticking during it.
            QCoreApplication::processEvents();
        };
        b.answer = [this](QDialog &dialog) { answerDialog(dialog); };
        QObject::connect(b.action("N4"), &QAction::triggered, [this] {
            ++m_newGames;
            m_twoPeopleGames += b.form.game().Mode == kModeTwoPeople ? 1 : 0;
        });
        b.form.show();
        m_baseline = b.form.game().Boxes;
    }

    /// Sends events until the count is reached or an invariant breaks.
    void run(int events)
    {
        m_limit = events;
        while (m_sent < m_limit && !m_failed)
            sendOne();
    }

    int sent() const { return m_sent; }
    bool failed() const { return m_failed; }
    std::string summary() const
    {
        std::ostringstream out;
        out << m_sent << " events (" << m_clicks << " clicks, " << m_keys << " keys, "
            << m_menuCommands << " menu commands, " << m_pastes << " pastes, " << m_waits
            << " waits); " << m_newGames << " games started (" << m_twoPeopleGames
            << " between two people), " << m_moves << " moves (" << m_computerSteps
            << " computer steps), " << m_winners << " winners announced, " << m_dialogs
            << " dialogs answered, " << b.desktop.boxes.size() << " boxes, "
            << b.desktop.opened.size() << " links opened";
        return out.str();
    }

private:
    int below(std::size_t n)
    {
        return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(m_random);
    }
    bool chance(int percent) { return below(100) < percent; }

    void note(std::string what)
    {
        // With the state it met, so a failure's trail can be followed.
        const TMatchGame &game = b.form.game();
        what += " [over " + std::to_string(game.GameOver) + ", last " +
                std::to_string(game.LastMover) + ", mode " + std::to_string(game.Mode) +
                ", settings " + (b.action("N6")->isEnabled() ? "on" : "off") + ", AI " +
                (b.armed("AI") ? "armed" : "off") + "]";
        m_recent.push_back(std::to_string(m_sent) + ": " + std::move(what));
        if (m_recent.size() > 40)
            m_recent.pop_front();
    }

    /// Every event ends here: the toolkit gets to run what is due, then the checks.
    void afterEvent()
    {
        ++m_sent;
        const int gamesBefore = m_gamesChecked;
        QCoreApplication::processEvents();
        m_gamesChecked = m_newGames;
        if (!m_failed)
            m_failed = !checkInvariants(gamesBefore != m_newGames);
    }

    void clickAt(QWidget *window, QPoint at, Qt::MouseButton button)
    {
        ++m_clicks;
        QWidget *target = window->childAt(at);
        if (!target)
            target = window;
        note("click " + target->objectName().toStdString() + " at " + std::to_string(at.x()) + "," +
             std::to_string(at.y()) + (button == Qt::RightButton ? " right" : ""));
        QTest::mouseClick(target, button, {}, target->mapFrom(window, at));
        afterEvent();
    }

    void randomClick(QWidget *window)
    {
        const QPoint at(below(window->width()), below(window->height()));
        clickAt(window, at, chance(90) ? Qt::LeftButton : Qt::RightButton);
    }

    void clickControl(const char *name)
    {
        QWidget *control = b.control<QWidget>(name);
        if (!control->isVisible())
            return randomClick(&b.form);
        const QRect r = control->geometry();
        clickAt(b.form.centralWidget(), r.topLeft() + QPoint(below(r.width()), below(r.height())),
                Qt::LeftButton);
    }

    void typeText(QWidget *target, const QString &ch)
    {
        ++m_keys;
        note("types '" + ch.toStdString() + "' into " + target->objectName().toStdString());
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, {});
        afterEvent();
    }

    void pressKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        ++m_keys;
        note("key " + std::to_string(key) + (modifiers ? " with ctrl" : "") + " to " +
             target->objectName().toStdString());
        QTest::keyClick(target, key, modifiers);
        afterEvent();
    }

    void randomKey(QWidget *target)
    {
        const int kind = below(10);
        if (kind < 6)
            typeText(target, kCharacters.mid(below(kCharacters.size()), 1));
        else if (kind < 9)
            pressKey(target, kControlKeys[below(std::size(kControlKeys))]);
        else
            pressKey(target, kControlLetters[below(std::size(kControlLetters))],
                     Qt::ControlModifier);
    }

    QWidget *keyTarget()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup;
        return focusIn(&b.form);
    }

    /// Where a key pressed in a window goes: its focused control. The offscreen platform can
    /// leave the application's focus on a control of a dialog that has been closed, and no
    /// keyboard reaches a hidden window.
    static QWidget *focusIn(QWidget *window)
    {
        QWidget *focus = window->focusWidget();
        return focus && focus->isVisible() ? focus : window;
    }

    /// A player's move as a person makes it: click a field, clear it, type a digit, for both
    /// fields, then press the button. Mostly the player whose turn it is.
    void playMove()
    {
        const bool second = b.button("Hod2")->isEnabled() ? chance(90) : chance(10);
        const char *fields[] = {second ? "SX2" : "SX", second ? "Ko2" : "Ko"};
        for (const char *name : fields) {
            QLineEdit *field = b.edit(name);
            clickControl(name);
            if (!field->isVisible())
                return;
            pressKey(field, Qt::Key_End);
            pressKey(field, Qt::Key_Backspace);
            typeText(field, QString::number(name == fields[0] ? chooseBox() : 1 + below(3)));
        }
        clickControl(second ? "Hod2" : "Hod");
    }

    /// Mostly a box that holds matches, as a person looking at the board would choose.
    int chooseBox()
    {
        const Counts &boxes = b.form.game().Boxes;
        if (chance(75))
            for (int tries = 0; tries < 20; ++tries)
                if (const int box = below(kBoxCount); boxes[box] > 0)
                    return box + 1;
        return 1 + below(kBoxCount);
    }

    void sendOne()
    {
        if (!b.form.isVisible())
            b.form.show(); // "Выйти" closed it; the storm goes on with the same game
        if (b.form.game().GameOver == 1 && chance(5)) {
            ++m_menuCommands; // nothing in play: someone starts a game
            note("menu N4");
            b.action("N4")->trigger();
            return afterEvent();
        }
        const int kind = below(100);
        if (QWidget *popup = QApplication::activePopupWidget(); popup && kind < 50) {
            randomClick(popup); // a menu is open: pick from it, or click beside it
        } else if (kind < 20) {
            randomClick(&b.form);
        } else if (kind < 30) {
            const char *controls[] = {"Hod", "Hod2", "SX",      "Ko",
                                      "SX2", "Ko2",  "Player1", "Player2"};
            clickControl(controls[below(std::size(controls))]);
        } else if (kind < 55) {
            playMove();
        } else if (kind < 75) {
            randomKey(keyTarget());
        } else if (kind < 80) {
            ++m_menuCommands;
            QAction *item = b.action(kMenuItems[below(std::size(kMenuItems))]);
            note("menu " + item->objectName().toStdString());
            item->trigger();
            afterEvent();
        } else if (kind < 88) {
            ++m_pastes;
            // Text from the clipboard gets into a field past its key filter.
            const char *fields[] = {"SX", "Ko", "SX2", "Ko2", "Player1", "Player2"};
            QLineEdit *field = b.edit(fields[below(std::size(fields))]);
            const char *text = kPasted[below(std::size(kPasted))];
            QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
            note("pastes '" + std::string(text) + "' into " + field->objectName().toStdString());
            if (chance(50))
                field->selectAll();
            field->paste();
            afterEvent();
        } else {
            ++m_waits;
            const int ms = 1 + below(4);
            note("waits " + std::to_string(ms) + " ms");
            QTest::qWait(ms);
            afterEvent();
        }
    }

    void answerDialog(QDialog &dialog)
    {
        ++m_dialogs;
        dialog.show();
        note("dialog " + dialog.objectName().toStdString());
        const QList<QAbstractButton *> buttons = dialog.findChildren<QAbstractButton *>();
        // Most visits to the settings choose an opponent, so that games between two people
        // are played as well; the random clicks alone rarely leave "С человеком" ticked.
        const char *opponents[] = {"RadioButton1", "RadioButton2"};
        if (auto *opponent = dialog.findChild<QRadioButton *>(opponents[below(2)]);
            opponent && chance(75))
            clickAt(&dialog, opponent->geometry().center(), Qt::LeftButton);
        for (int i = below(6); i > 0 && dialog.isVisible(); --i) {
            if (chance(40)) {
                // Aimed at a radio button, the check box or "Ок".
                const QRect r = buttons[below(buttons.size())]->geometry();
                clickAt(&dialog, r.topLeft() + QPoint(below(r.width()), below(r.height())),
                        Qt::LeftButton);
            } else if (chance(60))
                randomClick(&dialog);
            else
                randomKey(focusIn(&dialog));
        }
        if (!dialog.isVisible())
            return;
        switch (below(3)) {
        case 0:
            dialog.findChild<QPushButton *>("Button1")->click();
            break;
        case 1:
            dialog.close();
            break;
        default:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        }
    }

    // The computer moves only in its turn: against it, in play, after player 1's move. On an
    // empty board it may look and find nothing to take.
    void computerStep()
    {
        ++m_computerSteps;
        const TMatchGame &game = b.form.game();
        if (game.NonEmptyCount() == 0 || m_failed)
            return;
        if (game.Mode != kModeComputer || game.GameOver != 0 || game.LastMover != kPlayer1)
            m_failed = !fail("the computer moves out of turn (mode " + std::to_string(game.Mode) +
                             ", game over " + std::to_string(game.GameOver) + ", last mover " +
                             std::to_string(game.LastMover) + ")");
    }

    bool fail(const std::string &what)
    {
        std::string trail;
        for (const std::string &e : m_recent)
            trail += "\n  " + e;
        ADD_FAILURE() << "after event " << m_sent << ": " << what << "\nlast events:" << trail;
        return false;
    }

    bool checkInvariants(bool newGameStarted)
    {
        const TMatchGame &game = b.form.game();
        for (int box = 0; box < kBoxCount; ++box) {
            if (game.Boxes[box] < 0 || game.Boxes[box] > kFullBox)
                return fail("box " + std::to_string(box + 1) + " holds " +
                            std::to_string(game.Boxes[box]));
            if (!newGameStarted && game.Boxes[box] > m_baseline[box])
                return fail("box " + std::to_string(box + 1) + " rose from " +
                            std::to_string(m_baseline[box]) + " to " +
                            std::to_string(game.Boxes[box]) + " within a game");
        }
        if (!newGameStarted && game.Boxes != m_baseline)
            ++m_moves;
        m_baseline = game.Boxes;
        if (game.GameOver != 0 && game.GameOver != 1)
            return fail("GameOver is " + std::to_string(game.GameOver));
        if (game.Mode != kModeComputer && game.Mode != kModeTwoPeople)
            return fail("Mode is " + std::to_string(game.Mode));
        if (game.LastMover != kPlayer1 && game.LastMover != kPlayer2)
            return fail("LastMover is " + std::to_string(game.LastMover));
        if (b.label("Typ")->text() != QString::number(game.Mode) ||
            b.label("pipm")->text() != QString::number(game.LastMover))
            return fail("the mirrors Typ and pipm differ from the game");
        // One side at a time may move: player 1, player 2 or the computer.
        const int toMove = int(b.button("Hod")->isEnabled()) + int(b.button("Hod2")->isEnabled()) +
                           int(b.armed("AI") && game.NonEmptyCount() > 0);
        if (toMove > 1)
            return fail("more than one side may move");
        for (const char *name : {"SX", "SX2", "Ko", "Ko2"})
            if (b.edit(name)->text().size() > 1)
                return fail(std::string(name) + " holds more than one character");
        for (const char *name : {"Player1", "Player2"})
            if (b.edit(name)->text().size() > 15)
                return fail(std::string(name) + " holds more than 15 characters");
        const bool winnerShown = b.label("Wine")->isVisibleTo(&b.form);
        if (winnerShown && !m_winnerShown)
            ++m_winners;
        m_winnerShown = winnerShown;
        if (winnerShown && game.NonEmptyCount() != 0 && !newGameStarted)
            return fail("a winner is shown with matches on the board");
        static const QRegularExpression conversion(
            QStringLiteral("^'.*' is not a valid floating point value\\.$"),
            QRegularExpression::DotMatchesEverythingOption);
        for (qsizetype i = m_boxesChecked; i < b.desktop.boxes.size(); ++i) {
            const auto &box = b.desktop.boxes[i];
            const bool dataError =
                box.kind == desktop::BoxKind::Plain && box.text == texts::kDataError;
            const bool notANumber =
                box.kind == desktop::BoxKind::Error && conversion.match(box.text).hasMatch();
            if (box.title != texts::kAppTitle || !(dataError || notANumber))
                return fail("unexpected box: " + box.text.toStdString());
        }
        m_boxesChecked = b.desktop.boxes.size();
        return true;
    }

    WatchedRandom m_computerRandom;
    Board b;
    std::mt19937 m_random;
    Counts m_baseline{};
    std::deque<std::string> m_recent;
    int m_limit = 0, m_sent = 0, m_newGames = 0, m_gamesChecked = 0;
    int m_dialogs = 0, m_winners = 0, m_moves = 0, m_twoPeopleGames = 0, m_computerSteps = 0;
    int m_clicks = 0, m_keys = 0, m_menuCommands = 0, m_pastes = 0, m_waits = 0;
    qsizetype m_boxesChecked = 0;
    bool m_winnerShown = false;
    bool m_failed = false;
};

// The offscreen platform warns about every popup's keyboard grab; nothing to see there.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << std::endl;
}

int eventsPerSeed()
{
    return common::stormEvents(10'000);
}

std::vector<std::uint32_t> seeds()
{
    return common::stormSeeds({1, 2});
}

class EventStorm : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(EventStorm, KeepsTheGameConsistentAfterEveryEvent)
{
    const std::uint32_t seed = GetParam();
    const bool quickTimers = seed % 2 == 1;
    qInstallMessageHandler(dropPlatformNoise);
    const int events = eventsPerSeed();
    Storm storm(seed, quickTimers);
    storm.run(events);
    EXPECT_FALSE(storm.failed());
    EXPECT_GE(storm.sent(), events);
    std::cout << "seed " << seed << (quickTimers ? ", quick timers: " : ", 10 ms timers: ")
              << storm.summary() << std::endl;
    qInstallMessageHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EventStorm, ::testing::ValuesIn(seeds()));

} // namespace
} // namespace matches::testing
