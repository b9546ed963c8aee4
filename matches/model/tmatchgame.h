#pragma once

namespace matches {

// Skeleton: the program's model comes with its own change.
struct TMatchGame {
};

} // namespace matches
