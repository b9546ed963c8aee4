// The board, the start/stop command, moves from clicks and the end of a game.
#include "model/tgame.h"
#include "boards.h"
#include "scriptedrandom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace noughts {
namespace {

using testing::cellsOf;
using testing::ScriptedRandom;
using testing::setCells;

// A game with recorded call-outs: "paint <cells>" for every repaint, "end" for announcements.
struct RecordedGame : ::testing::Test {
    ScriptedRandom random;
    std::int64_t now = 1000;
    testing::RecordingWindow window;
    TGame game{window, random, [this] { return now; }};
    std::vector<std::string> &calls = window.calls;
    std::vector<EndOutcome> &ends = window.ends;

    void SetUp() override { window.game = &game; }

    void twoPlayers(std::int32_t side = kHumanNoughts)
    {
        game.SetOpponent(kTwoPlayers);
        game.SetHumanSide(side);
    }
    // Plays cells given as row*10+column.
    void play(std::initializer_list<int> cells)
    {
        for (int rc : cells)
            game.PlayAt(rc / 10, rc % 10);
    }
};

TEST(BoardTest, StartsAllZeroWithStoppedGameAgainstComputerCrossesToMove)
{
    ScriptedRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{0}; }};
    for (const auto &row : game.Board)
        for (auto cell : row)
            EXPECT_EQ(cell, kEmpty);
    EXPECT_EQ(game.State, kStopped);
    EXPECT_EQ(game.Opponent, kAgainstComputer);
    EXPECT_EQ(game.HumanSide, kHumanNoughts);
    EXPECT_EQ(game.Turn, kCrossesToMove);
}

TEST(BoardTest, ClearingPutsGuardsOnTheRingAndEmptiesThePlayingCells)
{
    ScriptedRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{0}; }};
    game.Board[2][2] = kCross;
    game.Board[0][3] = kNought;
    game.ClearBoard();
    for (int r = 0; r < kBoardSize; ++r)
        for (int c = 0; c < kBoardSize; ++c) {
            const bool playing = r >= 1 && r <= 3 && c >= 1 && c <= 3;
            EXPECT_EQ(game.Board[r][c], playing ? kEmpty : kGuard) << r << "," << c;
        }
}

struct EndCase {
    const char *name;
    const char *cells;
    EndOutcome outcome;
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(CheckEndTest, FindsTheOutcomeStopsTheGameAndAnnouncesItOnce)
{
    ScriptedRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{0}; }};
    window.game = &game;
    const std::vector<EndOutcome> &announced = window.ends;
    setCells(game, GetParam().cells);
    game.State = kRunning;

    EXPECT_EQ(game.CheckEnd(), GetParam().outcome);
    if (GetParam().outcome == EndOutcome::None) {
        EXPECT_TRUE(announced.empty());
        EXPECT_EQ(game.State, kRunning);
    } else {
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0], GetParam().outcome);
        EXPECT_EQ(window.statesAtEnd, std::vector<std::int32_t>{kStopped});
        EXPECT_EQ(game.State, kStopped);
    }
    EXPECT_EQ(cellsOf(game), GetParam().cells) << "the final position stays on view";
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CheckEndTest,
    ::testing::Values(EndCase{"Empty", ".........", EndOutcome::None},
                      EndCase{"Row1Crosses", "XXXOO....", EndOutcome::CrossesWon},
                      EndCase{"Row2Noughts", "XX.OOOX.X", EndOutcome::NoughtsWon},
                      EndCase{"Row3Crosses", "OO.O..XXX", EndOutcome::CrossesWon},
                      EndCase{"Column1Noughts", "OX.OX.O.X", EndOutcome::NoughtsWon},
                      EndCase{"Column2Crosses", "OX..XO.X.", EndOutcome::CrossesWon},
                      EndCase{"Column3Noughts", "XXO..OX.O", EndOutcome::NoughtsWon},
                      EndCase{"MainDiagonalCrosses", "XO.OX...X", EndOutcome::CrossesWon},
                      EndCase{"AntiDiagonalNoughts", "XXO.OXO..", EndOutcome::NoughtsWon},
                      EndCase{"TwoInARowIsNoEnd", "XX.OO....", EndOutcome::None},
                      EndCase{"EightMarksNoLine", "XOXXOOOX.", EndOutcome::None},
                      EndCase{"DrawCrossesOpened", "XOXXOOOXX", EndOutcome::Draw},
                      EndCase{"DrawNoughtsOpened", "OXOOXXXOO", EndOutcome::Draw},
                      EndCase{"NinthMarkCompletesALine", "XOXOXOOXX", EndOutcome::CrossesWon},
                      EndCase{"TwoLinesAtOnce", "XXXXOOXOO", EndOutcome::CrossesWon},
                      EndCase{"FullBoardNoughtsLineNoughtsOpened", "OOOXXOXXO",
                              EndOutcome::NoughtsWon}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

TEST_F(RecordedGame, ClicksWhileStoppedChangeNothingAlsoOnAFinishedGame)
{
    game.PlayAt(2, 2);
    EXPECT_EQ(cellsOf(game), ".........");
    EXPECT_TRUE(calls.empty());

    twoPlayers();
    game.StartStop();
    play({11, 21, 12, 22, 13}); // crosses win on row 1
    ASSERT_EQ(ends, std::vector<EndOutcome>{EndOutcome::CrossesWon});
    const std::string final = cellsOf(game);
    const auto turn = game.Turn;
    calls.clear();
    play({31, 32, 33, 23});
    EXPECT_EQ(cellsOf(game), final);
    EXPECT_EQ(game.Turn, turn);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RecordedGame, OccupiedCellAndGuardRingClicksAreIgnoredWithoutPassingTheTurn)
{
    twoPlayers();
    game.StartStop();
    game.PlayAt(2, 2);
    ASSERT_EQ(game.Turn, kNoughtsToMove);
    calls.clear();
    for (auto [row, column] : std::vector<std::pair<int, int>>{
             {2, 2}, {0, 1}, {4, 2}, {1, 0}, {3, 4}, {-1, 2}, {2, 9}}) {
        game.PlayAt(row, column);
        EXPECT_EQ(game.Turn, kNoughtsToMove) << row << "," << column;
    }
    EXPECT_EQ(cellsOf(game), "....X....");
    EXPECT_TRUE(calls.empty());
}

TEST_F(RecordedGame, TwoPlayerMovesAlternateAndEachIsPaintedBeforeTheEndTest)
{
    twoPlayers(kHumanCrosses);
    game.StartStop();
    calls.clear();
    play({11, 21, 12, 22, 13});
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "paint X........", "paint X........", "paint X..O.....", "paint X..O.....",
                         "paint XX.O.....", "paint XX.O.....", "paint XX.OO....", "paint XX.OO....",
                         "paint XXXOO....", "end"}));
    EXPECT_EQ(game.Turn, kCrossesToMove) << "the winning mark does not pass the turn";
    EXPECT_EQ(game.State, kStopped);
}

TEST_F(RecordedGame, StopInMidGameEmptiesTheBoardAtOnceWithoutAnnouncing)
{
    twoPlayers();
    game.StartStop();
    play({11, 22, 33});
    ASSERT_EQ(game.Turn, kNoughtsToMove);
    calls.clear();
    game.StartStop();
    EXPECT_EQ(game.State, kStopped);
    EXPECT_EQ(calls, std::vector<std::string>{"paint ........."});
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(game.Turn, kNoughtsToMove);
    EXPECT_EQ(game.Board[0][0], kGuard);
}

// Who opens the next two-player game with noughts chosen: the turn carries over.
struct CarryCase {
    const char *name;
    std::vector<int> moves; // of the first game, crosses opening
    bool stopAfter;         // the stop command instead of an end
    std::int32_t opener;    // of the next game
    const char *nextFirstMark;
};

void PrintTo(const CarryCase &c, std::ostream *os)
{
    *os << c.name;
}

class CarriedTurn : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarriedTurn, NextGameIsOpenedByTheSideLeftToMove)
{
    ScriptedRandom random;
    testing::RecordingWindow window;
    TGame game{window, random, [] { return std::int64_t{5}; }};
    game.SetOpponent(kTwoPlayers);
    game.StartStop();
    ASSERT_EQ(game.Turn, kCrossesToMove) << "the first game after start-up opens with crosses";
    for (int rc : GetParam().moves)
        game.PlayAt(rc / 10, rc % 10);
    if (GetParam().stopAfter)
        game.StartStop();
    ASSERT_EQ(game.State, kStopped);

    game.StartStop();
    EXPECT_EQ(game.Turn, GetParam().opener);
    game.PlayAt(2, 2);
    EXPECT_EQ(cellsOf(game), GetParam().nextFirstMark);
}

INSTANTIATE_TEST_SUITE_P(
    TwoPlayersNoughtsChosen, CarriedTurn,
    ::testing::Values(
        CarryCase{"NoughtsWonOpensWithNought",
                  {11, 21, 12, 22, 33, 23},
                  false,
                  kNoughtsToMove,
                  "....O...."},
        CarryCase{
            "CrossesWonOpensWithCross", {11, 21, 12, 22, 13}, false, kCrossesToMove, "....X...."},
        // X O X / X O O / O X X: crosses place the ninth mark and open again.
        CarryCase{"DrawOpensWithTheNinthMarksSide",
                  {11, 12, 13, 22, 21, 23, 32, 31, 33},
                  false,
                  kCrossesToMove,
                  "....X...."},
        CarryCase{"StopOpensWithTheSideToMove", {11, 22, 33}, true, kNoughtsToMove, "....O...."}),
    [](const ::testing::TestParamInfo<CarryCase> &info) { return std::string(info.param.name); });

TEST_F(RecordedGame, DrawAfterNoughtsOpenedIsReportedAsADraw)
{
    twoPlayers();
    game.StartStop();
    play({11, 22, 33}); // stopped with noughts to move
    game.StartStop();
    game.StartStop();
    ASSERT_EQ(game.Turn, kNoughtsToMove);
    // O X O / O X X / X O O, noughts opening and placing the ninth mark.
    play({11, 12, 13, 22, 21, 23, 32, 31, 33});
    EXPECT_EQ(cellsOf(game), "OXOOXXXOO");
    EXPECT_EQ(ends, std::vector<EndOutcome>{EndOutcome::Draw});
    EXPECT_EQ(game.Turn, kNoughtsToMove);
}

TEST_F(RecordedGame, CrossesChosenMakesCrossesOpenTwoPlayerGames)
{
    twoPlayers();
    game.StartStop();
    play({11, 22, 33});
    game.StartStop();
    ASSERT_EQ(game.Turn, kNoughtsToMove);
    game.SetHumanSide(kHumanCrosses);
    game.StartStop();
    EXPECT_EQ(game.Turn, kCrossesToMove);
    EXPECT_EQ(cellsOf(game), ".........");
}

TEST_F(RecordedGame, ComputerOpensWithOneCrossWhenTheHumanPlaysNoughts)
{
    random.draws = {1, 2}; // row 2, column 3
    calls.clear();
    game.StartStop();
    EXPECT_EQ(game.State, kRunning);
    EXPECT_EQ(cellsOf(game), ".....X...");
    EXPECT_EQ(game.Turn, kNoughtsToMove);
    EXPECT_EQ(calls, std::vector<std::string>{"paint .....X..."});
    EXPECT_TRUE(ends.empty());
}

TEST_F(RecordedGame, HumanCrossesOpensAgainstTheComputerWhateverTheTurnBefore)
{
    game.Turn = kNoughtsToMove;
    game.SetHumanSide(kHumanCrosses);
    game.StartStop();
    EXPECT_EQ(cellsOf(game), ".........");
    EXPECT_EQ(game.Turn, kCrossesToMove);
    EXPECT_EQ(random.drawn, 0);
}

TEST_F(RecordedGame, ComputerRepliesWithinTheClickAndHandsTheTurnBack)
{
    game.SetHumanSide(kHumanCrosses);
    game.StartStop();
    random.draws = {0, 0}; // (1,1)
    calls.clear();
    game.PlayAt(2, 2);
    EXPECT_EQ(cellsOf(game), "O...X....");
    EXPECT_EQ(game.Turn, kCrossesToMove);
    EXPECT_EQ(calls, (std::vector<std::string>{"paint ....X....", "paint O...X...."}));
    EXPECT_EQ(random.seeds, std::vector<std::uint32_t>{1000});
}

TEST_F(RecordedGame, ComputerWinningReplyEndsTheGameOnce)
{
    // Computer crosses opens at (1,1); human noughts at (3,3); computer at (1,2) at random;
    // human noughts at (2,2) threatens nothing; the computer completes row 1.
    random.draws = {0, 0};
    game.StartStop();
    random.draws = {0, 1};
    game.PlayAt(3, 3);
    ASSERT_EQ(cellsOf(game), "XX......O");
    game.PlayAt(3, 1);
    EXPECT_EQ(cellsOf(game), "XXX...O.O");
    EXPECT_EQ(ends, std::vector<EndOutcome>{EndOutcome::CrossesWon});
    EXPECT_EQ(game.State, kStopped);
}

TEST_F(RecordedGame, HumanWinningMoveGetsNoReply)
{
    game.SetHumanSide(kHumanCrosses);
    game.StartStop();
    setCells(game, "XX.OO....");
    game.PlayAt(1, 3);
    EXPECT_EQ(cellsOf(game), "XXXOO....");
    EXPECT_EQ(ends, std::vector<EndOutcome>{EndOutcome::CrossesWon});
    EXPECT_TRUE(random.seeds.empty()) << "the computer was not asked to move";
}

TEST_F(RecordedGame, ComputerPlaysTheNinthMarkToADraw)
{
    // Computer crosses opened; eight marks down, the human's eighth leaves one cell.
    random.draws = {0, 0};
    game.StartStop();
    setCells(game, "XOXXOO.X.");
    game.Turn = kNoughtsToMove;
    random.draws = {2, 0, 2, 2}; // (3,1) taken, then (3,3)
    game.PlayAt(3, 1);           // nought; no line, board not full
    EXPECT_EQ(cellsOf(game), "XOXXOOOXX");
    EXPECT_EQ(ends, std::vector<EndOutcome>{EndOutcome::Draw});
}

} // namespace
} // namespace noughts
