#pragma once

#include "common/clock.h"
#include "common/random.h"

#include <array>
#include <cstdint>

namespace noughts_demo {

// Cell values.
constexpr std::int32_t kEmpty = 0;
constexpr std::int32_t kCross = 1;  // the human's mark
constexpr std::int32_t kNought = 2; // the computer's mark
constexpr std::int32_t kClosed = 3; // was empty when the game ended

constexpr int kCellCount = 9;

/// The eight lines in the order both the computer and the end watch scan them; within a
/// line, the order in which the computer looks for an empty cell.
constexpr std::array<std::array<int, 3>, 8> kLines{{
    {0, 1, 2}, // top row
    {3, 4, 5}, // middle row
    {6, 7, 8}, // bottom row
    {0, 3, 6}, // left column
    {1, 4, 7}, // middle column
    {2, 5, 8}, // right column
    {0, 4, 8}, // main diagonal
    {2, 4, 6}, // anti-diagonal
}};

/// The outcome shown above the board; the window picks the words.
enum class GameResult { None, HumanWon, ComputerWon, Draw };

/// The three timers of the game window that carry the game.
enum class GameTimer {
    Timer1, // picture refresh
    Timer2, // the computer's reply
    Timer3, // the end watch
};

/// What the game needs of its window. Each call is synchronous: it is done when it returns,
/// before the game goes on.
struct GameWindow {
    virtual ~GameWindow() = default;
    /// Starts the timer unless it already runs (a running countdown is not restarted).
    virtual void enableTimer(GameTimer timer) = 0;
    virtual void disableTimer(GameTimer timer) = 0;
    /// Shows the result as the caption of the label above the board; called whenever it
    /// changes.
    virtual void setLabelText(GameResult result) = 0;
};

/// The game: the human always plays crosses and opens; the computer answers with noughts.
class TDemoGame {
public:
    /// The computer draws from random, reseeded from clock (the high-resolution counter)
    /// before every draw; window and random must outlive the game.
    TDemoGame(GameWindow &window, common::RandomSource &random, common::Clock clock);

    /// The human's move on cell 0..8; a cell that is not empty is ignored, and so is any
    /// cell once a line is complete.
    void PlayCell(int cell);

    /// The computer's move: win if it can, else block, else a random empty cell; at most
    /// one mark per call, and none once a line is complete or the board is full.
    void ComputerReply();

    /// The end watch: names the result, closes the empty cells once a line is complete,
    /// and calls a full board without a winner a draw. Running it again changes nothing.
    void WatchEnd();

    void NewGame();

    std::array<std::int32_t, kCellCount> Cells{};
    std::int32_t MoveCount = 0; // cells holding a cross or a nought
    GameResult ResultText = GameResult::None;

private:
    bool lineComplete() const;
    bool hasEmptyCell() const;
    void put(int cell, std::int32_t mark);
    void setResult(GameResult result);
    bool answerPair(std::int32_t pairMark);

    GameWindow &m_window;
    common::RandomSource &m_random;
    common::Clock m_clock;
};

} // namespace noughts_demo
