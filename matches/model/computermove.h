#pragma once

#include "model/tmatchgame.h"

#include <cstdint>
#include <functional>
#include <random>

namespace matches {

/// A pseudo-random generator that can be reseeded, passed to the computer player so tests
/// can script its draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed(std::uint32_t seed) = 0;
    virtual std::uint32_t next() = 0;
};

/// The generator the program plays with.
class MersenneRandom final : public RandomSource {
public:
    void reseed(std::uint32_t seed) override { m_engine.seed(seed); }
    std::uint32_t next() override { return static_cast<std::uint32_t>(m_engine()); }

private:
    std::mt19937 m_engine;
};

/// Calendar time in whole seconds.
using Clock = std::function<std::int64_t()>;
Clock systemClock();

/// The next value modulo k (0 to k-1) for k of 1 or more; 0 without a draw for k of 0.
std::int32_t RandomBelow(RandomSource &random, std::int32_t k);

enum class ComputerCase {
    NoMove,     ///< the board is empty
    OneLeft,    ///< one box held two or more; one match is left in it
    LastMatch,  ///< one box held one match and the computer took it
    NormalMove, ///< two or more boxes held matches; some stay on the board
};

/// The computer's move for player 2: reseeds the generator from the clock, then moves by the
/// rule table for one to three filled boxes or at random for four or five. Changes at most
/// one box and sets LastMover to player 2 unless there was nothing to take.
ComputerCase ComputerMove(TMatchGame &game, RandomSource &random, const Clock &clock);

} // namespace matches
