#include "model/tdemogame.h"

#include <utility>

namespace noughts_demo {

TDemoGame::TDemoGame(GameWindow &window, common::RandomSource &random, common::Clock clock)
    : m_window(window), m_random(random), m_clock(std::move(clock))
{
}

void TDemoGame::PlayCell(int cell)
{
    // Until the end watch has closed a finished board, its empty cells would still take a
    // cross, which could complete a second line and overwrite the computer's win.
    if (cell < 0 || cell >= kCellCount || Cells[cell] != kEmpty || lineComplete())
        return;
    put(cell, kCross);
    m_window.enableTimer(GameTimer::Timer1);
    m_window.enableTimer(GameTimer::Timer2);
}

void TDemoGame::ComputerReply()
{
    // The end watch and a pending reply may run in either order; a finished position gets
    // no reply, so a nought can never follow the human's winning cross.
    if (!lineComplete()) {
        bool moved = answerPair(kNought);    // win
        moved = moved || answerPair(kCross); // block
        // The empty-cell test only restates MoveCount < 9 while no line is complete; it
        // keeps the loop finite whatever the board holds.
        while (!moved && MoveCount != kCellCount && hasEmptyCell()) {
            const auto now = static_cast<std::uint64_t>(m_clock());
            m_random.reseed(static_cast<std::uint32_t>(now ^ (now >> 32)));
            const auto k = static_cast<int>(m_random.next() % kCellCount);
            if (Cells[k] == kEmpty) {
                put(k, kNought);
                moved = true;
            }
        }
    }
    m_window.enableTimer(GameTimer::Timer1);
    m_window.disableTimer(GameTimer::Timer2);
}

bool TDemoGame::answerPair(std::int32_t pairMark)
{
    for (const auto &line : kLines) {
        const std::int32_t a = Cells[line[0]], b = Cells[line[1]], c = Cells[line[2]];
        const bool pair = (a == pairMark && b == pairMark) || (a == pairMark && c == pairMark) ||
                          (b == pairMark && c == pairMark);
        if (!pair)
            continue;
        for (int cell : line) {
            if (Cells[cell] == kEmpty) {
                put(cell, kNought);
                return true;
            }
        }
    }
    return false;
}

void TDemoGame::WatchEnd()
{
    GameResult result = ResultText;
    // Every line is visited: a later complete line overwrites the text of an earlier one.
    for (const auto &line : kLines) {
        const std::int32_t v = Cells[line[0]];
        if (v == kEmpty || Cells[line[1]] != v || Cells[line[2]] != v)
            continue;
        if (v == kCross)
            result = GameResult::HumanWon;
        else if (v == kNought)
            result = GameResult::ComputerWon;
        for (std::int32_t &cell : Cells) {
            if (cell == kEmpty)
                cell = kClosed;
        }
        m_window.disableTimer(GameTimer::Timer2);
    }
    if (MoveCount == kCellCount && result != GameResult::HumanWon &&
        result != GameResult::ComputerWon)
        result = GameResult::Draw;
    setResult(result);
}

void TDemoGame::NewGame()
{
    m_window.disableTimer(GameTimer::Timer1);
    m_window.disableTimer(GameTimer::Timer2);
    Cells.fill(kEmpty);
    MoveCount = 0;
    ResultText = GameResult::None;
    m_window.setLabelText(ResultText);
    m_window.enableTimer(GameTimer::Timer3);
}

bool TDemoGame::lineComplete() const
{
    for (const auto &line : kLines) {
        const std::int32_t v = Cells[line[0]];
        if (v != kEmpty && Cells[line[1]] == v && Cells[line[2]] == v)
            return true;
    }
    return false;
}

bool TDemoGame::hasEmptyCell() const
{
    for (std::int32_t cell : Cells) {
        if (cell == kEmpty)
            return true;
    }
    return false;
}

void TDemoGame::put(int cell, std::int32_t mark)
{
    Cells[cell] = mark;
    ++MoveCount;
}

void TDemoGame::setResult(GameResult result)
{
    if (result == ResultText)
        return;
    ResultText = result;
    m_window.setLabelText(ResultText);
}

} // namespace noughts_demo
