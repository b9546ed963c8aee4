#pragma once

namespace noughts_demo {

// Skeleton: the program's model comes with its own change.
struct TDemoGame {
};

} // namespace noughts_demo
