#pragma once

#include "model/tgame.h"

#include <string>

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

} // namespace noughts::testing
