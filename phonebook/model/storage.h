#pragma once

namespace phonebook {

// Skeleton: the program's model comes with its own change.
struct TConfigRecord {
};

} // namespace phonebook
