#pragma once

#include "model/tgame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace noughts::testing {

// Boards written as nine characters, rows top to bottom: 'X' cross, 'O' nought, '.' empty.
inline void setCells(TGame &game, const std::string &cells)
{
    game.ClearBoard();
    for (int i = 0; i < 9; ++i) {
        const char ch = cells.at(static_cast<std::size_t>(i));
        game.Board[i / 3 + 1][i % 3 + 1] = ch == 'X' ? kCross : ch == 'O' ? kNought : kEmpty;
    }
}

inline std::string cellsOf(const TGame &game)
{
    std::string out;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const auto v = game.Board[r][c];
            out += v == kCross ? 'X' : v == kNought ? 'O' : v == kEmpty ? '.' : '?';
        }
    return out;
}

/// The window as the game sees it: records the call-outs, "paint <cells>" for a repaint
/// (once `game` is set) and "end" for an announcement, with the State the game had then.
struct RecordingWindow final : GameWindow {
    const TGame *game = nullptr;
    std::vector<std::string> calls;
    std::vector<EndOutcome> ends;
    std::vector<std::int32_t> statesAtEnd;

    void RepaintBoard() override { calls.push_back(game ? "paint " + cellsOf(*game) : "paint"); }
    void AnnounceEnd(EndOutcome outcome) override
    {
        ends.push_back(outcome);
        statesAtEnd.push_back(game ? game->State : 0);
        calls.push_back("end");
    }
};

} // namespace noughts::testing
