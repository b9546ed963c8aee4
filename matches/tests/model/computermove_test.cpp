#include "model/computermove.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

namespace matches {
namespace {

using Counts = std::array<std::int32_t, kBoxCount>;

// Hands out scripted values and records every reseed and draw.
class ScriptedRandom final : public common::RandomSource {
public:
    explicit ScriptedRandom(std::deque<std::uint32_t> values = {}) : values(std::move(values)) {}
    void reseed(std::uint32_t seed) override { seeds.push_back(seed); }
    std::uint32_t next() override
    {
        ++draws;
        if (values.empty())
            return 0;
        const std::uint32_t v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<std::uint32_t> values;
    std::vector<std::uint32_t> seeds;
    int draws = 0;
};

common::Clock fixedClock(std::int64_t seconds)
{
    return [seconds] { return seconds; };
}

TEST(RandomBelow, IsTheNextValueModuloKAndDrawsNothingForZero)
{
    ScriptedRandom random({17, 17, 4, 0xFFFFFFFFu});
    EXPECT_EQ(RandomBelow(random, 0), 0);
    EXPECT_EQ(random.draws, 0);
    EXPECT_EQ(RandomBelow(random, 5), 2);
    EXPECT_EQ(RandomBelow(random, 1), 0);
    EXPECT_EQ(RandomBelow(random, 4), 0);
    EXPECT_EQ(RandomBelow(random, 5), static_cast<std::int32_t>(0xFFFFFFFFu % 5));
    EXPECT_EQ(random.draws, 4);
}

// The rule tables as they read, row by row; the first row that applies is taken.
// A pattern entry is 1 (exactly one match) or 2 (two or more); for two boxes also 4 (four
// or more).
struct Row {
    std::vector<int> pattern;
    int target; // index into the list of filled boxes
    std::int32_t becomes;
};

const std::vector<Row> kThreeBoxRows = {
    {{2, 2, 2}, 2, 1}, {{2, 2, 1}, 2, 0}, {{2, 1, 2}, 1, 0}, {{1, 2, 2}, 0, 0},
    {{2, 1, 1}, 2, 0}, {{1, 2, 1}, 2, 0}, {{1, 1, 2}, 1, 0}, {{1, 1, 1}, 2, 0},
};
const std::vector<Row> kTwoBoxRows = {
    {{4, 2}, 0, 2}, {{2, 4}, 1, 2}, {{2, 2}, 0, 1}, {{2, 1}, 0, 0}, {{1, 2}, 1, 0}, {{1, 1}, 0, 0},
};

bool fits(int pattern, std::int32_t count)
{
    return pattern == 1 ? count == 1 : count >= pattern;
}

const Row *firstRow(const std::vector<Row> &rows, const std::vector<std::int32_t> &counts)
{
    for (const Row &row : rows) {
        bool all = true;
        for (std::size_t i = 0; i < counts.size(); ++i)
            all = all && fits(row.pattern[i], counts[i]);
        if (all)
            return &row;
    }
    return nullptr;
}

std::string show(const Counts &c)
{
    std::string s;
    for (const std::int32_t v : c)
        s += std::to_string(v) + ' ';
    return s;
}

TEST(ComputerMove, EveryCountVectorGetsOneLegalMoveByTheTables)
{
    std::map<const Row *, int> rowsUsed;
    for (int code = 0; code < 6 * 6 * 6 * 6 * 6; ++code) {
        Counts before{};
        for (int box = 0, rest = code; box < kBoxCount; ++box, rest /= 6)
            before[box] = rest % 6;
        TMatchGame game;
        game.Boxes = before;
        game.LastMover = kPlayer1;
        common::MersenneRandom random;
        const ComputerCase result = ComputerMove(game, random, fixedClock(1000 + code));
        SCOPED_TRACE(show(before));

        std::vector<int> filled;
        for (int box = 0; box < kBoxCount; ++box)
            if (before[box] != 0)
                filled.push_back(box);
        std::vector<int> changed;
        for (int box = 0; box < kBoxCount; ++box)
            if (game.Boxes[box] != before[box])
                changed.push_back(box);

        if (filled.empty()) {
            EXPECT_EQ(result, ComputerCase::NoMove);
            EXPECT_TRUE(changed.empty());
            EXPECT_EQ(game.LastMover, kPlayer1);
            continue;
        }
        ASSERT_EQ(changed.size(), 1u) << "a move changes exactly one box";
        const int box = changed[0];
        EXPECT_GE(game.Boxes[box], 0);
        EXPECT_LT(game.Boxes[box], before[box]) << "a move takes at least one match";
        EXPECT_EQ(game.LastMover, kPlayer2);
        const bool emptied = game.NonEmptyCount() == 0;
        EXPECT_EQ(emptied, result == ComputerCase::LastMatch)
            << "only the last match empties the board";

        std::vector<std::int32_t> counts;
        for (const int b : filled)
            counts.push_back(before[b]);
        switch (filled.size()) {
        case 1:
            EXPECT_EQ(result, before[box] == 1 ? ComputerCase::LastMatch : ComputerCase::OneLeft);
            EXPECT_EQ(game.Boxes[box], before[box] == 1 ? 0 : 1);
            break;
        case 2:
        case 3: {
            EXPECT_EQ(result, ComputerCase::NormalMove);
            const Row *row = firstRow(filled.size() == 2 ? kTwoBoxRows : kThreeBoxRows, counts);
            ASSERT_NE(row, nullptr);
            ++rowsUsed[row];
            EXPECT_EQ(box, filled[row->target]);
            EXPECT_EQ(game.Boxes[box], row->becomes);
            break;
        }
        default:
            EXPECT_EQ(result, ComputerCase::NormalMove);
            break;
        }
    }
    // Every row of both tables is reached by some position.
    EXPECT_EQ(rowsUsed.size(), kTwoBoxRows.size() + kThreeBoxRows.size());
}

struct Position {
    Counts before;
    Counts after;
    ComputerCase result;
};

TEST(ComputerMove, KnownPositions)
{
    const Position cases[] = {
        {{0, 0, 3, 0, 0}, {0, 0, 1, 0, 0}, ComputerCase::OneLeft},
        {{0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, ComputerCase::LastMatch},
        {{2, 0, 3, 0, 1}, {2, 0, 3, 0, 0}, ComputerCase::NormalMove},
        {{1, 1, 1, 0, 0}, {1, 1, 0, 0, 0}, ComputerCase::NormalMove},
        {{5, 0, 0, 5, 0}, {2, 0, 0, 5, 0}, ComputerCase::NormalMove},
        {{3, 0, 0, 0, 5}, {3, 0, 0, 0, 2}, ComputerCase::NormalMove},
        {{0, 4, 1, 0, 0}, {0, 0, 1, 0, 0}, ComputerCase::NormalMove},
        {{3, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, ComputerCase::NormalMove},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, ComputerCase::NoMove},
    };
    for (const Position &p : cases) {
        TMatchGame game;
        game.Boxes = p.before;
        ScriptedRandom random;
        EXPECT_EQ(ComputerMove(game, random, fixedClock(7)), p.result) << show(p.before);
        EXPECT_EQ(game.Boxes, p.after) << show(p.before);
    }
}

TEST(ComputerMove, ReseedsFromTheClockInSecondsAtEveryStepThenDrawsTwice)
{
    std::int64_t now = 1'700'000'000;
    const common::Clock clock = [&now] { return now; };
    TMatchGame game;
    game.Boxes = {3, 2, 0, 0, 0};
    ScriptedRandom random;
    ComputerMove(game, random, clock);
    now += 3;
    ComputerMove(game, random, clock);
    EXPECT_EQ(random.seeds, (std::vector<std::uint32_t>{1'700'000'000u, 1'700'000'003u}));
    EXPECT_EQ(random.draws, 4) << "two draws per step, even where the table decides";

    game.Boxes = {};
    ComputerMove(game, random, clock);
    EXPECT_EQ(random.seeds.size(), 3u);
    EXPECT_EQ(random.draws, 4) << "nothing to draw from on an empty board";
}

TEST(ComputerMove, RandomMovesUseTheDrawsInOrder)
{
    const struct {
        Counts before;
        std::deque<std::uint32_t> draws; // d1, d2, then the amount
        Counts after;
    } cases[] = {
        // Five filled boxes: d1 names the box among all five; d2 is drawn but unused.
        {{5, 5, 5, 5, 5}, {3, 0, 2}, {5, 5, 5, 2, 5}},
        {{1, 2, 3, 4, 5}, {4, 1, 9}, {1, 2, 3, 4, 0}},
        {{1, 2, 3, 4, 5}, {0, 4, 7}, {0, 2, 3, 4, 5}},
        // Four filled boxes: d2 names the (d2+1)-th filled box; d1 is drawn but unused.
        {{5, 0, 4, 3, 2}, {3, 2, 1}, {5, 0, 4, 1, 2}},
        {{5, 0, 4, 3, 2}, {0, 1, 3}, {5, 0, 0, 3, 2}},
        {{0, 5, 5, 5, 5}, {2, 0, 5}, {0, 4, 5, 5, 5}},
    };
    for (const auto &c : cases) {
        TMatchGame game;
        game.Boxes = c.before;
        ScriptedRandom random(c.draws);
        EXPECT_EQ(ComputerMove(game, random, fixedClock(1)), ComputerCase::NormalMove);
        EXPECT_EQ(game.Boxes, c.after) << show(c.before);
        EXPECT_EQ(random.draws, 3);
    }
}

TEST(ComputerMove, OpeningMoveReachesEveryBoxAndEveryAmount)
{
    std::set<std::pair<int, int>> seen; // (box, matches taken)
    for (std::int64_t second = 0; second < 2000; ++second) {
        TMatchGame game;
        game.NewGame(true);
        common::MersenneRandom random;
        ComputerMove(game, random, fixedClock(second));
        for (int box = 0; box < kBoxCount; ++box)
            if (game.Boxes[box] != kFullBox)
                seen.insert({box, kFullBox - game.Boxes[box]});
    }
    EXPECT_EQ(seen.size(), 25u) << "each of 5 boxes with each of 1 to 5 matches taken";
}

TEST(ComputerMove, SameSecondGivesSameMove)
{
    // Reseeding in whole seconds makes two steps within one second alike.
    Counts first{}, second{};
    common::MersenneRandom random;
    random.reseed(12345);
    for (Counts *out : {&first, &second}) {
        TMatchGame game;
        game.NewGame(true);
        // The generator has moved on since the last step; the reseed makes that not matter.
        for (int i = 0; i < 7; ++i)
            random.next();
        ComputerMove(game, random, fixedClock(42));
        *out = game.Boxes;
    }
    EXPECT_EQ(first, second);
}

} // namespace
} // namespace matches
