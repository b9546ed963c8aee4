#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace matches {

// Player codes; they also travel as the one-character texts "1" and "2".
constexpr std::int32_t kPlayer1 = 1;
constexpr std::int32_t kPlayer2 = 2;

// Mode codes: who plays the second side.
constexpr std::int32_t kModeComputer = 1;
constexpr std::int32_t kModeTwoPeople = 2;

constexpr int kBoxCount = 5;
constexpr std::int32_t kFullBox = 5;

enum class MoveOutcome { Moved, DataError, NotANumber };

/// Who may move once the turn is handed over: the window enables that player's button, or
/// arms the computer's step.
enum class HandOver { Nobody, Player1, Player2, Computer };

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Moved;
    /// The field text that is not a number (only for NotANumber).
    std::string failedText;
};

/// One game of matches: five boxes, whoever takes the last match loses.
class TMatchGame {
public:
    /// Matches in boxes 1 to 5 (index 0 is box 1), each 0 to 5.
    std::array<std::int32_t, kBoxCount> Boxes{};
    /// 1 while no game is in play, 0 while one is.
    std::int32_t GameOver = 0;
    std::int32_t Mode = kModeComputer;
    /// The player who moved last; the other one moves next.
    std::int32_t LastMover = kPlayer1;

    /// Fills every box and starts play. With opponentFirst player 2 opens, else player 1.
    void NewGame(bool opponentFirst);

    /// Checks and applies a move typed as two texts. Nothing changes unless the result is
    /// Moved. A box number must be a whole number 1 to 5 and a count a whole number from 1
    /// to what the box holds; any other number is a DataError, and a text that is no number
    /// at all is NotANumber with that text (the box text is read first).
    MoveResult TryMove(std::int32_t player, std::string_view boxText, std::string_view countText);

    /// How many boxes still hold matches (boxes, not matches).
    int NonEmptyCount() const;

    /// The player other than LastMover: the winner once the board is empty.
    std::int32_t Winner() const;

    /// Whom the hand-over step gives the turn: the player other than LastMover. Against the
    /// computer nobody moves once the game is over; between two people the step enables the
    /// next button even then, since the end-of-game step disables it again or has already
    /// stopped the hand-over.
    HandOver HandOverTo() const;
};

} // namespace matches
