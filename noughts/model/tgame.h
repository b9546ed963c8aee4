#pragma once

namespace noughts {

// Skeleton: the program's model comes with its own change.
struct TGame {
};

} // namespace noughts
