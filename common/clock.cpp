#include "common/clock.h"

#include <chrono>

namespace common {

Clock systemClock()
{
    return [] {
        using namespace std::chrono;
        return static_cast<std::int64_t>(
            duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
    };
}

Clock counterClock()
{
    return [] {
        using namespace std::chrono;
        return static_cast<std::int64_t>(
            duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

} // namespace common
