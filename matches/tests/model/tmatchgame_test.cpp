#include "model/tmatchgame.h"

#include <gtest/gtest.h>

namespace matches {
namespace {

using Counts = std::array<std::int32_t, kBoxCount>;

TEST(TMatchGame, StartsWithEmptyBoxesInModeOneWithPlayerOneLast)
{
    const TMatchGame game;
    EXPECT_EQ(game.Boxes, (Counts{0, 0, 0, 0, 0}));
    EXPECT_EQ(game.GameOver, 0);
    EXPECT_EQ(game.Mode, kModeComputer);
    EXPECT_EQ(game.LastMover, kPlayer1);
}

TEST(TMatchGame, NewGameRefillsEveryBoxAndSetsWhoOpens)
{
    for (const bool opponentFirst : {true, false}) {
        for (const std::int32_t lastMoverBefore : {kPlayer1, kPlayer2}) {
            TMatchGame game;
            game.Boxes = {0, 3, 0, 1, 4}; // an abandoned game
            game.GameOver = 1;
            game.LastMover = lastMoverBefore;
            game.NewGame(opponentFirst);
            EXPECT_EQ(game.Boxes, (Counts{5, 5, 5, 5, 5}));
            EXPECT_EQ(game.GameOver, 0);
            // LastMover 1 means player 2 moves next.
            EXPECT_EQ(game.LastMover, opponentFirst ? kPlayer1 : kPlayer2)
                << "opponentFirst " << opponentFirst << ", before " << lastMoverBefore;
        }
    }
}

struct MoveCase {
    const char *name;
    Counts before;
    const char *boxText;
    const char *countText;
    MoveOutcome outcome;
    const char *failedText;
    Counts after;
};

class TryMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(TryMoveTest, AppliesOrRefusesWithoutSideEffects)
{
    const MoveCase &c = GetParam();
    for (const std::int32_t player : {kPlayer1, kPlayer2}) {
        TMatchGame game;
        game.Boxes = c.before;
        const std::int32_t other = player == kPlayer1 ? kPlayer2 : kPlayer1;
        game.LastMover = other;
        const MoveResult result = game.TryMove(player, c.boxText, c.countText);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.failedText, c.failedText);
        EXPECT_EQ(game.Boxes, c.after);
        EXPECT_EQ(game.LastMover, c.outcome == MoveOutcome::Moved ? player : other);
    }
}

constexpr Counts kFull{5, 5, 5, 5, 5};
constexpr Counts kMixed{2, 0, 3, 1, 5};

INSTANTIATE_TEST_SUITE_P(
    Moves, TryMoveTest,
    ::testing::Values(
        MoveCase{"TakesOneFromFullBox", kFull, "1", "1", MoveOutcome::Moved, "", {4, 5, 5, 5, 5}},
        MoveCase{"TakesWholeBox", kMixed, "3", "3", MoveOutcome::Moved, "", {2, 0, 0, 1, 5}},
        MoveCase{"TakesFromLastBox", kMixed, "5", "2", MoveOutcome::Moved, "", {2, 0, 3, 1, 3}},
        MoveCase{"CountAboveContent", kMixed, "3", "5", MoveOutcome::DataError, "", kMixed},
        MoveCase{"AnyCountFromEmptyBox", kMixed, "2", "1", MoveOutcome::DataError, "", kMixed},
        MoveCase{"BoxZero", kFull, "0", "1", MoveOutcome::DataError, "", kFull},
        MoveCase{"BoxSix", kFull, "6", "1", MoveOutcome::DataError, "", kFull},
        MoveCase{"CountZeroTakesNothing", kFull, "1", "0", MoveOutcome::DataError, "", kFull},
        MoveCase{"NegativeCountWouldAddMatches", kMixed, "1", "-2", MoveOutcome::DataError, "",
                 kMixed},
        MoveCase{"FractionalCount", kFull, "1", "1.5", MoveOutcome::DataError, "", kFull},
        MoveCase{"FractionalBox", kFull, "2.5", "1", MoveOutcome::DataError, "", kFull},
        MoveCase{
            "WholeNumberWithDecimals", kFull, "2.0", "3", MoveOutcome::Moved, "", {5, 2, 5, 5, 5}},
        MoveCase{"EmptyCountField", kFull, "1", "", MoveOutcome::NotANumber, "", kFull},
        MoveCase{"EmptyBoxFieldReadFirst", kFull, "", "x", MoveOutcome::NotANumber, "", kFull},
        MoveCase{"LetterInBoxField", kFull, "a", "1", MoveOutcome::NotANumber, "a", kFull},
        MoveCase{"CyrillicCount", kFull, "1", "я", MoveOutcome::NotANumber, "я", kFull},
        MoveCase{"BlankCount", kFull, "1", " ", MoveOutcome::NotANumber, " ", kFull},
        MoveCase{"SignAlone", kFull, "-", "1", MoveOutcome::NotANumber, "-", kFull},
        MoveCase{"InfinityIsNoNumber", kFull, "1", "inf", MoveOutcome::NotANumber, "inf", kFull},
        // A number in the box field is not enough: the count is still read before range checks.
        MoveCase{"BadBoxNumberButCountNotANumber", kFull, "9", "", MoveOutcome::NotANumber, "",
                 kFull}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

TEST(TMatchGame, NonEmptyCountCountsBoxesNotMatches)
{
    const struct {
        Counts boxes;
        int expected;
    } cases[] = {{{0, 0, 0, 0, 0}, 0},
                 {{1, 0, 0, 0, 5}, 2},
                 {{5, 5, 5, 5, 5}, 5},
                 {{0, 0, 4, 0, 0}, 1},
                 {{1, 1, 1, 1, 0}, 4}};
    for (const auto &c : cases) {
        TMatchGame game;
        game.Boxes = c.boxes;
        EXPECT_EQ(game.NonEmptyCount(), c.expected);
    }
}

TEST(TMatchGame, TakingTheLastMatchLosesForEitherPlayer)
{
    for (const std::int32_t player : {kPlayer1, kPlayer2}) {
        TMatchGame game;
        game.NewGame(false);
        game.Boxes = {0, 0, 0, 1, 0};
        ASSERT_EQ(game.TryMove(player, "4", "1").outcome, MoveOutcome::Moved);
        EXPECT_EQ(game.NonEmptyCount(), 0);
        EXPECT_EQ(game.Winner(), player == kPlayer1 ? kPlayer2 : kPlayer1);
    }
}

TEST(TMatchGame, HandOverGivesTheTurnToThePlayerWhoDidNotMoveLast)
{
    // Every combination of the codes, as the hand-over step's four tests decide it.
    const struct {
        std::int32_t lastMover, mode, gameOver;
        HandOver expected;
    } cases[] = {
        {kPlayer2, kModeComputer, 0, HandOver::Player1},
        {kPlayer1, kModeComputer, 0, HandOver::Computer},
        {kPlayer2, kModeComputer, 1, HandOver::Nobody},
        {kPlayer1, kModeComputer, 1, HandOver::Nobody},
        {kPlayer2, kModeTwoPeople, 0, HandOver::Player1},
        {kPlayer1, kModeTwoPeople, 0, HandOver::Player2},
        {kPlayer2, kModeTwoPeople, 1, HandOver::Player1},
        {kPlayer1, kModeTwoPeople, 1, HandOver::Player2},
    };
    for (const auto &c : cases) {
        TMatchGame game;
        game.NewGame(false);
        game.LastMover = c.lastMover;
        game.Mode = c.mode;
        game.GameOver = c.gameOver;
        const Counts before = game.Boxes;
        EXPECT_EQ(game.HandOverTo(), c.expected)
            << "last mover " << c.lastMover << ", mode " << c.mode << ", game over " << c.gameOver;
        EXPECT_EQ(game.Boxes, before);
    }
}

} // namespace
} // namespace matches
