#pragma once

#include <cstdint>
#include <random>

namespace common {

/// A pseudo-random generator that can be reseeded. The computer players take one by
/// reference, so that tests can script their draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed(std::uint32_t seed) = 0;
    /// The next non-negative draw.
    virtual std::uint32_t next() = 0;
};

/// The generator the programs play with.
class MersenneRandom final : public RandomSource {
public:
    void reseed(std::uint32_t seed) override { m_engine.seed(seed); }
    std::uint32_t next() override { return static_cast<std::uint32_t>(m_engine()); }

private:
    std::mt19937 m_engine;
};

} // namespace common
