#include "model/tgame.h"

#include <utility>

namespace noughts {

const std::array<std::array<Cell, 3>, 8> kLines = {{
    {{{1, 1}, {1, 2}, {1, 3}}},
    {{{2, 1}, {2, 2}, {2, 3}}},
    {{{3, 1}, {3, 2}, {3, 3}}},
    {{{1, 1}, {2, 1}, {3, 1}}},
    {{{1, 2}, {2, 2}, {3, 2}}},
    {{{1, 3}, {2, 3}, {3, 3}}},
    {{{1, 1}, {2, 2}, {3, 3}}},
    {{{1, 3}, {2, 2}, {3, 1}}},
}};

TGame::TGame(GameWindow &window, common::RandomSource &random, common::Clock clock)
    : m_window(window), m_random(random), m_clock(std::move(clock))
{
}

void TGame::ClearBoard()
{
    for (auto &row : Board)
        row.fill(kGuard);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            Board[r][c] = kEmpty;
}

std::int32_t TGame::lineSum(int line) const
{
    std::int32_t sum = 0;
    for (const Cell &cell : kLines[line])
        sum += Board[cell.row][cell.column];
    return sum;
}

EndOutcome TGame::CheckEnd()
{
    EndOutcome outcome = EndOutcome::None;
    for (int line = 0; line < static_cast<int>(kLines.size()); ++line) {
        const std::int32_t sum = lineSum(line);
        if (sum == kThreeCrosses || sum == kThreeNoughts) {
            outcome = sum == kThreeCrosses ? EndOutcome::CrossesWon : EndOutcome::NoughtsWon;
            break;
        }
    }
    if (outcome == EndOutcome::None) {
        std::int32_t total = 0;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                total += Board[r][c];
        if (total == kFullCrossesFirst || total == kFullNoughtsFirst)
            outcome = EndOutcome::Draw;
    }
    if (outcome != EndOutcome::None) {
        State = kStopped;
        m_window.AnnounceEnd(outcome);
    }
    return outcome;
}

void TGame::StartStop()
{
    if (State == kStopped) {
        ClearBoard();
        State = kRunning;
        if (Opponent == kAgainstComputer && HumanSide == kHumanNoughts)
            ComputerMove();
        if (HumanSide == kHumanCrosses)
            Turn = kCrossesToMove;
        // Two players with noughts chosen: Turn carries over from the last game.
        m_window.RepaintBoard();
    } else {
        ClearBoard();
        State = kStopped;
        m_window.RepaintBoard();
    }
}

void TGame::PlayAt(int row, int column)
{
    if (State == kStopped)
        return;
    if (row < 1 || row > 3 || column < 1 || column > 3)
        return;
    std::int32_t &cell = Board[row][column];
    if (cell == kCross || cell == kNought)
        return;
    cell = Turn == kCrossesToMove ? kCross : kNought;
    m_window.RepaintBoard();
    if (CheckEnd() != EndOutcome::None)
        return; // the winner (or the ninth mark's side) keeps the turn
    Turn = Turn == kCrossesToMove ? kNoughtsToMove : kCrossesToMove;
    if (Opponent == kAgainstComputer)
        ComputerMove();
    m_window.RepaintBoard();
    CheckEnd();
}

bool TGame::completeFirstLine(std::int32_t sum, std::int32_t mark)
{
    for (int line = 0; line < static_cast<int>(kLines.size()); ++line) {
        if (lineSum(line) != sum)
            continue;
        for (const Cell &cell : kLines[line]) {
            if (Board[cell.row][cell.column] == kEmpty) {
                Board[cell.row][cell.column] = mark;
                return true;
            }
        }
    }
    return false;
}

void TGame::ComputerMove()
{
    const bool humanNoughts = HumanSide == kHumanNoughts;
    const std::int32_t own = humanNoughts ? kCross : kNought;
    const std::int32_t human = humanNoughts ? kNought : kCross;
    m_random.reseed(static_cast<std::uint32_t>(m_clock()));
    if (State == kStopped)
        return;

    if (!completeFirstLine(2 * own, own) && !completeFirstLine(2 * human, own)) {
        bool anyEmpty = false;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                anyEmpty = anyEmpty || Board[r][c] == kEmpty;
        // Callers never ask on a full board; drawing there would never end.
        if (!anyEmpty)
            return;
        for (;;) {
            const int row = static_cast<int>(m_random.next() % 3) + 1;
            const int column = static_cast<int>(m_random.next() % 3) + 1;
            if (Board[row][column] == kEmpty) {
                Board[row][column] = own;
                break;
            }
        }
    }
    Turn = humanNoughts ? kNoughtsToMove : kCrossesToMove;
}

} // namespace noughts
