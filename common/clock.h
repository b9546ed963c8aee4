#pragma once

#include <cstdint>
#include <functional>

namespace common {

/// A reading of a clock that a computer player reseeds its generator from; tests pass a
/// fixed or stepping one.
using Clock = std::function<std::int64_t()>;

/// The calendar time in whole seconds.
Clock systemClock();

/// The high-resolution counter, in nanoseconds of the steady clock.
Clock counterClock();

} // namespace common
