#pragma once

#include "model/tmatchgame.h"

#include "common/clock.h"
#include "common/random.h"

#include <cstdint>

namespace matches {

/// The next value modulo k (0 to k-1) for k of 1 or more; 0 without a draw for k of 0.
std::int32_t RandomBelow(common::RandomSource &random, std::int32_t k);

enum class ComputerCase {
    NoMove,     ///< the board is empty
    OneLeft,    ///< one box held two or more; one match is left in it
    LastMatch,  ///< one box held one match and the computer took it
    NormalMove, ///< two or more boxes held matches; some stay on the board
};

/// The computer's move for player 2: reseeds the generator from the clock (calendar seconds), then
/// moves by the rule table for one to three filled boxes or at random for four or five. Changes at
/// most one box and sets LastMover to player 2 unless there was nothing to take.
ComputerCase ComputerMove(TMatchGame &game, common::RandomSource &random,
                          const common::Clock &clock);

} // namespace matches
