#pragma once

#include "model/tgame.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace noughts::testing {

// Hands out a fixed list of draws and records every reseed; running dry is a test failure.
class ScriptedRandom final : public common::RandomSource {
public:
    void reseed(std::uint32_t seed) override { seeds.push_back(seed); }
    std::uint32_t next() override
    {
        if (draws.empty())
            throw std::logic_error("the computer drew more numbers than the test scripted");
        const std::uint32_t value = draws.front();
        draws.pop_front();
        ++drawn;
        return value;
    }

    std::deque<std::uint32_t> draws;
    std::vector<std::uint32_t> seeds;
    int drawn = 0;
};

} // namespace noughts::testing
