#include "model/tdemogame.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace noughts_demo {
namespace {

// Records what the game asks of its window; arming a running timer changes nothing.
class RecordingWindow final : public GameWindow {
public:
    void enableTimer(GameTimer timer) override { running.insert(timer); }
    void disableTimer(GameTimer timer) override { running.erase(timer); }
    void setLabelText(GameResult result) override { shown.push_back(result); }

    bool runs(GameTimer timer) const { return running.count(timer) != 0; }

    std::set<GameTimer> running;
    std::vector<GameResult> shown;
};

// A board written row by row: 'X' cross, 'O' nought, '#' closed, anything else empty.
std::array<std::int32_t, kCellCount> board(const std::string &cells)
{
    std::array<std::int32_t, kCellCount> out{};
    for (int i = 0; i < kCellCount; ++i)
        out[i] = cells[i] == 'X'   ? kCross
                 : cells[i] == 'O' ? kNought
                 : cells[i] == '#' ? kClosed
                                   : kEmpty;
    return out;
}

std::int32_t marks(const std::array<std::int32_t, kCellCount> &cells)
{
    std::int32_t n = 0;
    for (std::int32_t c : cells)
        n += c == kCross || c == kNought;
    return n;
}

// Dice that give scripted cells and record every reseed, in call order with the draws.
class ScriptedRandom final : public common::RandomSource {
public:
    void reseed(std::uint32_t seed) override { calls.push_back("reseed " + std::to_string(seed)); }
    std::uint32_t next() override
    {
        calls.push_back("next");
        if (draws.empty()) {
            ADD_FAILURE() << "the computer drew a cell when it had no need";
            return 0;
        }
        const std::uint32_t k = draws.front();
        draws.pop_front();
        return k;
    }

    std::deque<std::uint32_t> draws;
    std::vector<std::string> calls;
};

class DemoGameTest : public ::testing::Test {
protected:
    DemoGameTest()
        : game(window, random, [this] {
              ++counterCalls;
              return ++counter;
          })
    {
    }

    void setBoard(const std::string &cells)
    {
        game.Cells = board(cells);
        game.MoveCount = marks(game.Cells);
    }

    RecordingWindow window;
    ScriptedRandom random;
    std::deque<std::uint32_t> &draws = random.draws;
    std::int64_t counter = 1000;
    int counterCalls = 0;
    TDemoGame game;
};

TEST_F(DemoGameTest, StartsEmptyWithNoResult)
{
    EXPECT_EQ(game.Cells, board("........."));
    EXPECT_EQ(game.MoveCount, 0);
    EXPECT_EQ(game.ResultText, GameResult::None);
}

TEST_F(DemoGameTest, HumanMoveOnEmptyCellPlacesCrossAndArmsRefreshAndReply)
{
    game.PlayCell(4);
    EXPECT_EQ(game.Cells, board("....X...."));
    EXPECT_EQ(game.MoveCount, 1);
    EXPECT_TRUE(window.runs(GameTimer::Timer1));
    EXPECT_TRUE(window.runs(GameTimer::Timer2));
}

TEST_F(DemoGameTest, HumanMoveOnTakenOrClosedCellDoesNothing)
{
    for (const char *cells : {"X........", "O........", "#........"}) {
        setBoard(cells);
        window.running.clear();
        game.PlayCell(0);
        EXPECT_EQ(game.Cells, board(cells)) << cells;
        EXPECT_EQ(game.MoveCount, marks(board(cells))) << cells;
        EXPECT_TRUE(window.running.empty()) << cells;
    }
}

TEST_F(DemoGameTest, TwoClicksBeforeTheReplyGetOneNought)
{
    game.PlayCell(0);
    game.PlayCell(8);
    draws = {0, 8, 4};
    game.ComputerReply();
    EXPECT_EQ(game.Cells, board("X...O...X"));
    EXPECT_EQ(game.MoveCount, 3);
}

struct ReplyCase {
    const char *name;
    const char *before;
    int expected; // the cell the nought goes to
};

class ComputerReplyTest : public DemoGameTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ComputerReplyTest, PlacesOneNoughtWhereTheRuleSays)
{
    const ReplyCase &c = GetParam();
    setBoard(c.before);
    window.enableTimer(GameTimer::Timer2);
    game.ComputerReply();

    auto expected = board(c.before);
    expected[c.expected] = kNought;
    EXPECT_EQ(game.Cells, expected);
    EXPECT_EQ(game.MoveCount, marks(expected));
    EXPECT_EQ(counterCalls, 0) << "no random draw when a line decides";
    EXPECT_TRUE(window.runs(GameTimer::Timer1));
    EXPECT_FALSE(window.runs(GameTimer::Timer2));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ComputerReplyTest,
    ::testing::Values(
        // Its own middle row before blocking the top row.
        ReplyCase{"WinsRatherThanBlocks", "X.XOO...X", 5},
        // Left column and anti-diagonal both threatened: the first in scan order.
        ReplyCase{"BlocksFirstThreatInScanOrder", "XOX..OX..", 3},
        ReplyCase{"BlocksMiddleRowBeforeDiagonal", ".O.XX...X", 5},
        ReplyCase{"PairOfFirstAndThird", "X.X.O....", 1},
        ReplyCase{"PairOfSecondAndThird", ".XX.O....", 0},
        ReplyCase{"PairOfFirstAndSecond", "OO..X.X..", 2},
        // The top row's pair of noughts has no empty cell: the left column wins instead.
        ReplyCase{"FilledPairLineIsPassedOver", "OOX.X.O..", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DemoGameTest, WinningReplyIsSeenByTheEndWatchAsALoss)
{
    setBoard("X.XOO...X");
    game.ComputerReply();
    game.WatchEnd();
    EXPECT_EQ(game.ResultText, GameResult::ComputerWon);
    EXPECT_EQ(game.Cells, board("X#XOOO##X"));
}

TEST_F(DemoGameTest, BlockedHumanCanStillCompleteTheOtherThreat)
{
    setBoard("XOX..OX..");
    game.ComputerReply();
    game.WatchEnd();
    EXPECT_EQ(game.ResultText, GameResult::None);
    game.PlayCell(4);
    game.WatchEnd();
    EXPECT_EQ(game.ResultText, GameResult::HumanWon);
    EXPECT_EQ(game.Cells, board("XOXOXOX##"));
}

TEST_F(DemoGameTest, RandomReplyReseedsFromTheCounterBeforeEveryDraw)
{
    setBoard("O...X....");
    draws = {4, 0, 8};
    game.ComputerReply();
    EXPECT_EQ(game.Cells, board("O...X...O"));
    EXPECT_EQ(game.MoveCount, 3);
    EXPECT_EQ(random.calls, (std::vector<std::string>{"reseed 1001", "next", "reseed 1002", "next",
                                                      "reseed 1003", "next"}));
    EXPECT_EQ(counterCalls, 3);
    EXPECT_TRUE(draws.empty());
}

TEST_F(DemoGameTest, FullBoardGetsNoReplyAndIsADraw)
{
    setBoard("XOXXOOOXX");
    window.enableTimer(GameTimer::Timer2);
    game.ComputerReply();
    EXPECT_EQ(game.Cells, board("XOXXOOOXX"));
    EXPECT_EQ(counterCalls, 0);
    EXPECT_TRUE(window.runs(GameTimer::Timer1));
    EXPECT_FALSE(window.runs(GameTimer::Timer2));
    game.WatchEnd();
    EXPECT_EQ(game.ResultText, GameResult::Draw);
}

TEST_F(DemoGameTest, FinishedPositionGetsNoReply)
{
    // A nought at 5 would complete the middle row and, later in scan order, overwrite
    // the human's win.
    for (const char *cells : {"XXXOO....", "XXXOO#.##", "OOOXX.X.."}) {
        setBoard(cells);
        window.enableTimer(GameTimer::Timer2);
        game.ComputerReply();
        EXPECT_EQ(game.Cells, board(cells)) << cells;
        EXPECT_FALSE(window.runs(GameTimer::Timer2)) << cells;
        EXPECT_TRUE(window.runs(GameTimer::Timer1)) << cells;
    }
}

struct WatchCase {
    const char *name;
    const char *before;
    const char *after;
    GameResult result;
    bool line; // a complete line was found
};

class WatchEndTest : public DemoGameTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchEndTest, NamesTheResultAndClosesTheEmptyCells)
{
    const WatchCase &c = GetParam();
    setBoard(c.before);
    window.enableTimer(GameTimer::Timer2);
    game.WatchEnd();
    EXPECT_EQ(game.Cells, board(c.after));
    EXPECT_EQ(game.ResultText, c.result);
    EXPECT_EQ(window.runs(GameTimer::Timer2), !c.line) << "a complete line stops the reply";
    if (c.result == GameResult::None)
        EXPECT_TRUE(window.shown.empty());
    else
        EXPECT_EQ(window.shown, std::vector<GameResult>{c.result});

    // The watch runs all the time: on the same board it changes nothing.
    game.WatchEnd();
    EXPECT_EQ(game.Cells, board(c.after));
    EXPECT_EQ(game.ResultText, c.result);
    EXPECT_LE(window.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, WatchEndTest,
    ::testing::Values(
        WatchCase{"NothingBeforeTheFirstMove", ".........", ".........", GameResult::None, false},
        WatchCase{"NothingWhilePlaying", "XO..X..O.", "XO..X..O.", GameResult::None, false},
        WatchCase{"HumanRow", "XXXOO....", "XXXOO####", GameResult::HumanWon, true},
        WatchCase{"ComputerColumn", "XXO.XO..O", "XXO#XO##O", GameResult::ComputerWon, true},
        WatchCase{"AntiDiagonal", "X.OXO.O.X", "X#OXO#O#X", GameResult::ComputerWon, true},
        WatchCase{"NinthMarkCompletingALineIsAWin", "XOXOXOOXX", "XOXOXOOXX", GameResult::HumanWon,
                  true},
        WatchCase{"FullBoardWithoutLineIsADraw", "XOXXOOOXX", "XOXXOOOXX", GameResult::Draw, false},
        // A later line in scan order overwrites the text of an earlier one.
        WatchCase{"LaterLineOverwritesLoss", "OOOXXX...", "OOOXXX###", GameResult::HumanWon, true},
        WatchCase{"LaterLineOverwritesWin", "XXXOOO...", "XXXOOO###", GameResult::ComputerWon,
                  true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DemoGameTest, EveryClickIsIgnoredOnAFinishedBoard)
{
    // Closed by the end watch, and not yet seen by it: a cross at 5 would complete the
    // middle row after the computer's win.
    for (bool watched : {true, false}) {
        setBoard("OOOXX.X..");
        if (watched)
            game.WatchEnd();
        const auto finished = game.Cells;
        window.running.clear();
        for (int cell = 0; cell < kCellCount; ++cell)
            game.PlayCell(cell);
        EXPECT_EQ(game.Cells, finished) << watched;
        EXPECT_EQ(game.MoveCount, 6) << watched;
        EXPECT_TRUE(window.running.empty()) << watched;
        game.WatchEnd();
        EXPECT_EQ(game.ResultText, GameResult::ComputerWon) << watched;
    }
}

TEST_F(DemoGameTest, NewGameClearsEverythingAndKeepsTheWatchRunning)
{
    setBoard("XXXOO....");
    game.WatchEnd();
    window.enableTimer(GameTimer::Timer1);
    window.enableTimer(GameTimer::Timer2);
    window.running.erase(GameTimer::Timer3);
    game.NewGame();
    EXPECT_EQ(game.Cells, board("........."));
    EXPECT_EQ(game.MoveCount, 0);
    EXPECT_EQ(game.ResultText, GameResult::None);
    EXPECT_EQ(window.shown.back(), GameResult::None);
    EXPECT_EQ(window.running, std::set<GameTimer>{GameTimer::Timer3});
}

// The human's winning cross arms the reply; whichever of reply and end watch runs first,
// the human has won and no nought follows.
TEST_F(DemoGameTest, WinningCrossStandsInEitherTimerOrder)
{
    for (bool replyFirst : {true, false}) {
        setBoard("XX.OO....");
        game.ResultText = GameResult::None;
        game.PlayCell(2);
        if (replyFirst)
            game.ComputerReply();
        game.WatchEnd();
        if (!replyFirst && window.runs(GameTimer::Timer2))
            game.ComputerReply();
        game.WatchEnd();
        EXPECT_EQ(game.Cells, board("XXXOO####")) << replyFirst;
        EXPECT_EQ(game.MoveCount, 5) << replyFirst;
        EXPECT_EQ(game.ResultText, GameResult::HumanWon) << replyFirst;
    }
}

// Whole games through the window's timer steps, with the due timers run in a random order
// each time: the board keeps its invariants and every game ends with the result its board
// shows.
TEST(DemoGameGames, EveryTimerOrderEndsWithTheBoardsResult)
{
    std::mt19937 rng(7);
    int results[4] = {};
    for (int g = 0; g < 3000; ++g) {
        RecordingWindow window;
        common::MersenneRandom random;
        TDemoGame game(window, random, [&rng] { return std::int64_t(rng()); });
        window.enableTimer(GameTimer::Timer3);
        int guard = 0;
        while (game.ResultText == GameResult::None && ++guard < 200) {
            const int before = game.MoveCount;
            // Sometimes the human clicks again while a reply is pending.
            if (!window.runs(GameTimer::Timer2) || rng() % 4 == 0)
                game.PlayCell(int(rng() % 9));
            std::vector<GameTimer> due(window.running.begin(), window.running.end());
            std::shuffle(due.begin(), due.end(), rng);
            for (GameTimer t : due) {
                if (t == GameTimer::Timer2 && window.runs(t)) {
                    const int marksBefore = game.MoveCount;
                    game.ComputerReply();
                    ASSERT_LE(game.MoveCount - marksBefore, 1);
                } else if (t == GameTimer::Timer3) {
                    game.WatchEnd();
                } else if (t == GameTimer::Timer1) {
                    window.disableTimer(t);
                }
            }
            for (std::int32_t c : game.Cells)
                ASSERT_TRUE(c >= kEmpty && c <= kClosed);
            ASSERT_EQ(game.MoveCount, marks(game.Cells));
            ASSERT_GE(game.MoveCount, before);
        }
        game.WatchEnd();
        ASSERT_NE(game.ResultText, GameResult::None) << "game " << g;

        bool crossLine = false, noughtLine = false;
        for (const auto &line : kLines) {
            const std::int32_t v = game.Cells[line[0]];
            if (game.Cells[line[1]] == v && game.Cells[line[2]] == v) {
                crossLine = crossLine || v == kCross;
                noughtLine = noughtLine || v == kNought;
            }
        }
        ASSERT_FALSE(crossLine && noughtLine) << "game " << g;
        const GameResult expected = crossLine    ? GameResult::HumanWon
                                    : noughtLine ? GameResult::ComputerWon
                                                 : GameResult::Draw;
        ASSERT_EQ(game.ResultText, expected) << "game " << g;
        for (std::int32_t c : game.Cells)
            ASSERT_NE(c, kEmpty);
        ++results[int(game.ResultText)];
    }
    // The human plays at random, so all three endings come up.
    EXPECT_GT(results[int(GameResult::HumanWon)], 0);
    EXPECT_GT(results[int(GameResult::ComputerWon)], 0);
    EXPECT_GT(results[int(GameResult::Draw)], 0);
}

// The real dice and clock through the game: every cell comes up as the computer's random move.
TEST(SystemRandom, RandomRepliesReachEveryCell)
{
    common::MersenneRandom random;
    std::set<int> seen;
    for (int g = 0; g < 2000 && seen.size() < std::size_t(kCellCount); ++g) {
        RecordingWindow window;
        TDemoGame game(window, random, common::counterClock());
        game.ComputerReply();
        ASSERT_EQ(game.MoveCount, 1);
        for (int cell = 0; cell < kCellCount; ++cell) {
            if (game.Cells[cell] == kNought)
                seen.insert(cell);
        }
    }
    EXPECT_EQ(seen.size(), std::size_t(kCellCount));
}

} // namespace
} // namespace noughts_demo
