#pragma once

// How every storm test reads STORM_SEEDS (seeds, comma-separated) and STORM_EVENTS (events
// per seed), which make a longer or different storm by hand. Unset or blank, the test's own
// figures stand; a value that is not one fails the run at once, so a typo never quietly runs
// some other storm.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

namespace storm_detail {

inline std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// Digits only, at most `limit`.
inline std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

/// The variable's text, or nothing when it is unset or blank.
inline std::optional<std::string_view> given(const char *name)
{
    const char *text = std::getenv(name);
    if (!text || trimmed(text).empty())
        return std::nullopt;
    return std::string_view(text);
}

[[noreturn]] inline void refuse(const char *name, std::string_view text, const char *what)
{
    std::fprintf(stderr, "%s=%.*s: %s\n", name, static_cast<int>(text.size()), text.data(), what);
    std::fflush(nullptr);
    // Before any window exists or in the middle of a test alike: no unwinding through Qt.
    std::_Exit(2);
}

} // namespace storm_detail

/// The seeds of STORM_SEEDS, or `defaults` when it is unset or blank.
inline std::vector<std::uint32_t> stormSeeds(std::vector<std::uint32_t> defaults)
{
    using namespace storm_detail;
    const std::optional<std::string_view> text = given("STORM_SEEDS");
    if (!text)
        return defaults;
    std::vector<std::uint32_t> seeds;
    std::string_view rest = *text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::optional<std::uint64_t> seed =
            number(rest.substr(0, comma), std::numeric_limits<std::uint32_t>::max());
        if (!seed)
            refuse("STORM_SEEDS", *text, "not a comma-separated list of seeds (0 to 4294967295)");
        seeds.push_back(static_cast<std::uint32_t>(*seed));
        if (comma == std::string_view::npos)
            return seeds;
        rest.remove_prefix(comma + 1);
    }
}

/// The events per seed of STORM_EVENTS, or `defaultCount` when it is unset or blank.
inline int stormEvents(int defaultCount)
{
    using namespace storm_detail;
    const std::optional<std::string_view> text = given("STORM_EVENTS");
    if (!text)
        return defaultCount;
    const std::optional<std::uint64_t> events =
        number(*text, static_cast<std::uint64_t>(std::numeric_limits<int>::max()));
    if (!events || *events == 0)
        refuse("STORM_EVENTS", *text, "not a positive count of events");
    return static_cast<int>(*events);
}

/// Whether either variable asks for a storm of its own.
inline bool stormGivenByHand()
{
    return storm_detail::given("STORM_SEEDS") || storm_detail::given("STORM_EVENTS");
}

} // namespace common
