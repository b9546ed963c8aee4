// The computer player: win, else block, else a random empty cell, reseeded every call.
#include "model/tgame.h"
#include "boards.h"
#include "scriptedrandom.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

namespace noughts {
namespace {

using testing::cellsOf;
using testing::ScriptedRandom;
using testing::setCells;

struct MoveCase {
    const char *name;
    std::int32_t humanSide;
    const char *before;
    std::vector<std::uint32_t> draws;
    const char *after;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ComputerMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ComputerMoveTest, PlacesOneMarkAndHandsTheTurnToTheHuman)
{
    const MoveCase &c = GetParam();
    ScriptedRandom random;
    random.draws.assign(c.draws.begin(), c.draws.end());
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{42}; }};
    game.HumanSide = c.humanSide;
    game.State = kRunning;
    setCells(game, c.before);
    game.Turn = c.humanSide == kHumanNoughts ? kCrossesToMove : kNoughtsToMove;

    game.ComputerMove();

    EXPECT_EQ(cellsOf(game), c.after);
    EXPECT_EQ(game.Turn, c.humanSide == kHumanNoughts ? kNoughtsToMove : kCrossesToMove);
    EXPECT_TRUE(random.draws.empty()) << "every scripted draw is used, no more";
    EXPECT_EQ(random.seeds, std::vector<std::uint32_t>{42});
    EXPECT_EQ(game.Board[0][0], kGuard);
    EXPECT_EQ(game.Board[4][4], kGuard);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ComputerMoveTest,
    ::testing::Values(
        // Crosses could win on row 1 or block row 2: the win comes first.
        MoveCase{"WinBeforeBlock", kHumanNoughts, "XX.OO....", {}, "XXXOO...."},
        // Column 2 and the main diagonal both win; columns come before diagonals.
        MoveCase{"FirstWinningLineInScanOrder", kHumanNoughts, ".XOOX.O.X", {}, ".XOOX.OXX"},
        // Noughts threaten row 3 and column 1; only row 3 (rows first) is blocked.
        MoveCase{"OnlyFirstThreatBlocked", kHumanNoughts, ".X.OXXOO.", {}, ".X.OXXOOX"},
        MoveCase{"NoughtsComputerWins", kHumanCrosses, "OXX.O.X..", {}, "OXX.O.X.O"},
        MoveCase{"NoughtsComputerBlocksTwoCrosses", kHumanCrosses, "XX..O....", {}, "XXO.O...."},
        // Draws reduced mod 3 + 1, the row drawn first: 5 -> row 3, 7 -> column 2.
        MoveCase{"EmptyBoardRowThenColumn", kHumanNoughts, ".........", {5, 7}, ".......X."},
        MoveCase{"OccupiedCandidatesAreDrawnAgain",
                 kHumanNoughts,
                 "X...O....",
                 {0, 0, 4, 1, 2, 2},
                 "X...O...X"},
        MoveCase{"OnlyOneCellLeft",
                 kHumanNoughts,
                 "XXOOOXX.O",
                 {0, 0, 1, 1, 2, 0, 0, 2, 2, 1},
                 "XXOOOXXXO"},
        MoveCase{"LargeDrawsStayOnTheBoard",
                 kHumanCrosses,
                 "X........",
                 {4294967295u, 4294967294u},
                 "X.O......"}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

TEST(ComputerMoveSeeding, StoppedGameReseedsButMakesNoMoveAndKeepsTheTurn)
{
    ScriptedRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{7}; }};
    game.ClearBoard();
    game.State = kStopped;
    game.Turn = kCrossesToMove;
    game.ComputerMove();
    EXPECT_EQ(random.seeds, std::vector<std::uint32_t>{7});
    EXPECT_EQ(cellsOf(game), ".........");
    EXPECT_EQ(game.Turn, kCrossesToMove);
}

TEST(ComputerMoveSeeding, EveryCallReseedsFromTheCalendarSecond)
{
    ScriptedRandom random;
    std::int64_t now = 1'700'000'000;
    testing::RecordingWindow window;
    TGame game{window, random, [&] { return now; }};
    game.ClearBoard();
    game.State = kRunning;
    random.draws = {0, 0, 1, 1};
    game.ComputerMove();
    now += 1;
    setCells(game, "X...O....");
    random.draws = {0, 1};
    game.ComputerMove();
    EXPECT_EQ(random.seeds, (std::vector<std::uint32_t>{1'700'000'000u, 1'700'000'001u}));
}

// Records what the real generator hands out, so two calls can be compared.
class RecordingRandom final : public common::RandomSource {
public:
    void reseed(std::uint32_t seed) override
    {
        inner.reseed(seed);
        calls.emplace_back();
    }
    std::uint32_t next() override
    {
        const auto value = inner.next();
        calls.back().push_back(value);
        return value;
    }
    common::MersenneRandom inner;
    std::vector<std::vector<std::uint32_t>> calls;
};

TEST(ComputerMoveSeeding, TwoCallsInTheSameSecondDrawTheSameCandidates)
{
    RecordingRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{1'234'567}; }};
    game.HumanSide = kHumanCrosses; // the computer plays noughts
    game.ClearBoard();
    game.State = kRunning;
    game.ComputerMove();
    const std::string first = cellsOf(game);
    const std::size_t at = first.find('O');
    ASSERT_NE(at, std::string::npos);

    // The second call meets its first candidate occupied and draws on.
    game.ComputerMove();
    ASSERT_EQ(random.calls.size(), 2u);
    ASSERT_EQ(random.calls[0].size(), 2u);
    ASSERT_GE(random.calls[1].size(), 4u);
    EXPECT_EQ(random.calls[1][0], random.calls[0][0]);
    EXPECT_EQ(random.calls[1][1], random.calls[0][1]);
    const std::string second = cellsOf(game);
    EXPECT_EQ(std::count(second.begin(), second.end(), 'O'), 2);
    EXPECT_EQ(second[at], 'O');
    const auto last = random.calls[1];
    const int row = static_cast<int>(last[last.size() - 2] % 3);
    const int column = static_cast<int>(last.back() % 3);
    EXPECT_NE(row * 3 + column, static_cast<int>(at));
    EXPECT_EQ(second[static_cast<std::size_t>(row * 3 + column)], 'O');
}

} // namespace
} // namespace noughts
