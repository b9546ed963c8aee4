#pragma once

namespace plotter {

// Skeleton: the program's model comes with its own change.
struct FunctionKind {
};

} // namespace plotter
