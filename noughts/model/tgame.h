#pragma once

#include "common/clock.h"
#include "common/random.h"

#include <array>
#include <cstdint>

namespace noughts {

// Cell values. The two marks are chosen so that the sum of a line's three cells tells what
// the line holds, which is how every line test reads the board.
constexpr std::int32_t kEmpty = 0;
constexpr std::int32_t kCross = 100;
constexpr std::int32_t kNought = 2000;
constexpr std::int32_t kGuard = -1;

constexpr std::int32_t kThreeCrosses = 3 * kCross;
constexpr std::int32_t kThreeNoughts = 3 * kNought;
// Five crosses and four noughts, or five noughts and four crosses: only a full board.
constexpr std::int32_t kFullCrossesFirst = 5 * kCross + 4 * kNought;
constexpr std::int32_t kFullNoughtsFirst = 4 * kCross + 5 * kNought;

// State
constexpr std::int32_t kRunning = 1;
constexpr std::int32_t kStopped = 2;
// Opponent
constexpr std::int32_t kTwoPlayers = 0;
constexpr std::int32_t kAgainstComputer = 1;
// HumanSide
constexpr std::int32_t kHumanNoughts = 1;
constexpr std::int32_t kHumanCrosses = 2;
// Turn
constexpr std::int32_t kCrossesToMove = 1;
constexpr std::int32_t kNoughtsToMove = 2;

constexpr int kBoardSize = 5; // the 3 x 3 playing cells inside a guard ring

enum class EndOutcome { None, CrossesWon, NoughtsWon, Draw };

struct Cell {
    int row;
    int column;
    friend bool operator==(const Cell &, const Cell &) = default;
};

/// The eight lines in the order every scan visits them: rows, columns, main diagonal,
/// anti-diagonal.
extern const std::array<std::array<Cell, 3>, 8> kLines;

/// What the game needs of its window. Each call is synchronous: it is done when it returns,
/// before the game goes on.
struct GameWindow {
    virtual ~GameWindow() = default;
    /// Draws all nine cells from Board; called after the board changed.
    virtual void RepaintBoard() = 0;
    /// A game has ended (State is already stopped); returns once the user has seen the
    /// result.
    virtual void AnnounceEnd(EndOutcome outcome) = 0;
};

/// The game of Gridal: board, state, modes and turn, with the rules of a move and of the
/// end of a game. The window is reached only through its two call-outs.
class TGame {
public:
    using BoardType = std::array<std::array<std::int32_t, kBoardSize>, kBoardSize>;

    /// The computer player draws from random, reseeded from clock (calendar seconds) at
    /// every move; window and random must outlive the game.
    TGame(GameWindow &window, common::RandomSource &random, common::Clock clock);
    TGame(const TGame &) = delete;
    TGame &operator=(const TGame &) = delete;

    BoardType Board{};             // [row][column]; playing cells 1..3
    std::int32_t State = kStopped; // kRunning / kStopped
    std::int32_t Opponent = kAgainstComputer;
    std::int32_t HumanSide = kHumanNoughts;
    std::int32_t Turn = kCrossesToMove;

    /// Guard ring to -1, playing cells to 0.
    void ClearBoard();
    /// Starts a game when stopped, stops (and empties the board) when running.
    void StartStop();
    /// A click on playing cell (row, column), both 1..3. Ignored while stopped, on an
    /// occupied cell and outside the playing cells.
    void PlayAt(int row, int column);
    /// Ends the game on a complete line (first in scan order) or a full board.
    EndOutcome CheckEnd();
    /// One mark for the computer: win, else block, else a random empty cell. Hands the
    /// turn to the human. Needs a running game with an empty cell.
    void ComputerMove();

    void SetOpponent(std::int32_t value) { Opponent = value; }
    void SetHumanSide(std::int32_t value) { HumanSide = value; }

    std::int32_t lineSum(int line) const;

private:
    /// The empty cell of the first line summing to `sum`, written with `mark`.
    bool completeFirstLine(std::int32_t sum, std::int32_t mark);

    GameWindow &m_window;
    common::RandomSource &m_random;
    common::Clock m_clock;
};

} // namespace noughts
