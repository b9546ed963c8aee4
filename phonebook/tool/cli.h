#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace phonebook::tool {

/// Exit statuses.
inline constexpr int kDone = 0;     ///< done, everything kept
inline constexpr int kReported = 1; ///< done, with losses or faults reported on the way
inline constexpr int kFailed = 2;   ///< nothing done

/// dialmir-book with the arguments after the program's name. Data on out (the export without
/// -o, the results of check and import), one line a report or failure on err.
int Run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err, std::string_view version);

} // namespace phonebook::tool
