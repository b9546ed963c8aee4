// The generator, the two clocks and the storm tests' reading of their variables.
#include "common/clock.h"
#include "common/random.h"
#include "common/testing/storm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace common {
namespace {

TEST(MersenneRandom, ASeedDecidesTheDraws)
{
    MersenneRandom random;
    random.reseed(12345);
    const std::uint32_t first = random.next(), second = random.next();
    random.reseed(12345);
    EXPECT_EQ(random.next(), first);
    EXPECT_EQ(random.next(), second);
    random.reseed(54321);
    EXPECT_NE(random.next(), first);
}

TEST(Clocks, SystemClockGivesTheCalendarTimeInWholeSeconds)
{
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = systemClock()();
    EXPECT_GE(now, before);
    EXPECT_LE(now, static_cast<std::int64_t>(std::time(nullptr)));
}

TEST(Clocks, CounterClockCountsNanoseconds)
{
    const Clock clock = counterClock();
    const std::int64_t before = clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(clock() - before, 1'000'000) << "a millisecond has passed";
}

// Each case sets both variables (nullptr: unset) in a fresh process.
struct StormCase {
    const char *name;
    const char *seeds;
    const char *events;
    std::vector<std::uint32_t> expectedSeeds; // empty: the run fails
    int expectedEvents;                       // 0: the run fails
};

void PrintTo(const StormCase &c, std::ostream *os)
{
    *os << c.name;
}

void setOrUnset(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class StormVariables : public ::testing::TestWithParam<StormCase> {};

TEST_P(StormVariables, GiveTheStormOrFailTheRun)
{
    const StormCase &c = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto read = [&] {
        setOrUnset("STORM_SEEDS", c.seeds);
        setOrUnset("STORM_EVENTS", c.events);
        const std::vector<std::uint32_t> seeds = stormSeeds({1, 2});
        const int events = stormEvents(500);
        if (seeds == c.expectedSeeds && events == c.expectedEvents)
            std::exit(0);
        std::fprintf(stderr, "read other figures\n");
        std::exit(1);
    };
    if (!c.expectedSeeds.empty() && c.expectedEvents > 0)
        EXPECT_EXIT(read(), ::testing::ExitedWithCode(0), "");
    else
        EXPECT_EXIT(read(), ::testing::ExitedWithCode(2),
                    c.expectedSeeds.empty() ? "STORM_SEEDS" : "STORM_EVENTS");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StormVariables,
    ::testing::Values(StormCase{"Unset", nullptr, nullptr, {1, 2}, 500},
                      StormCase{"Blank", "  ", "", {1, 2}, 500},
                      StormCase{
                          "Listed", "7, 8 ,4294967295", "200000", {7, 8, 4294967295u}, 200000},
                      StormCase{"ZeroSeed", "0", nullptr, {0}, 500},
                      StormCase{"Letters", "abc", nullptr, {}, 500},
                      StormCase{"EmptyPart", "1,,2", nullptr, {}, 500},
                      StormCase{"TrailingComma", "1,", nullptr, {}, 500},
                      StormCase{"Negative", "-1", nullptr, {}, 500},
                      StormCase{"SeedTooLarge", "4294967296", nullptr, {}, 500},
                      StormCase{"ZeroEvents", nullptr, "0", {1, 2}, 0},
                      StormCase{"EventsWithUnit", nullptr, "10k", {1, 2}, 0},
                      StormCase{"EventsTooMany", nullptr, "99999999999", {1, 2}, 0}),
    [](const ::testing::TestParamInfo<StormCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace common
