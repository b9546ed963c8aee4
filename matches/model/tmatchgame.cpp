#include "model/tmatchgame.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace matches {
namespace {

// A decimal number as a person types it: blanks around it, an optional sign, digits with an
// optional fraction and exponent. Infinities, NaN and hex are not numbers here.
std::optional<double> readNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isWholeIn(double value, double low, double high)
{
    return value >= low && value <= high && value == std::floor(value);
}

} // namespace

void TMatchGame::NewGame(bool opponentFirst)
{
    Boxes.fill(kFullBox);
    GameOver = 0;
    // Without the option player 1 opens, whatever the last game's final move was.
    LastMover = opponentFirst ? kPlayer1 : kPlayer2;
}

MoveResult TMatchGame::TryMove(std::int32_t player, std::string_view boxText,
                               std::string_view countText)
{
    const std::optional<double> box = readNumber(boxText);
    if (!box)
        return {MoveOutcome::NotANumber, std::string(boxText)};
    const std::optional<double> count = readNumber(countText);
    if (!count)
        return {MoveOutcome::NotANumber, std::string(countText)};
    if (!isWholeIn(*box, 1, kBoxCount))
        return {MoveOutcome::DataError, {}};
    std::int32_t &held = Boxes[static_cast<std::size_t>(*box) - 1];
    // A move takes at least one match; a negative count would put matches back.
    if (!isWholeIn(*count, 1, held))
        return {MoveOutcome::DataError, {}};
    held -= static_cast<std::int32_t>(*count);
    LastMover = player;
    return {};
}

int TMatchGame::NonEmptyCount() const
{
    int n = 0;
    for (const std::int32_t count : Boxes)
        n += count != 0 ? 1 : 0;
    return n;
}

std::int32_t TMatchGame::Winner() const
{
    return LastMover == kPlayer1 ? kPlayer2 : kPlayer1;
}

HandOver TMatchGame::HandOverTo() const
{
    const bool computer = Mode == kModeComputer, twoPeople = Mode == kModeTwoPeople;
    const bool inPlay = GameOver == 0;
    if (LastMover == kPlayer2 && ((computer && inPlay) || twoPeople))
        return HandOver::Player1;
    if (LastMover == kPlayer1 && computer && inPlay)
        return HandOver::Computer;
    if (LastMover == kPlayer1 && twoPeople)
        return HandOver::Player2;
    return HandOver::Nobody;
}

} // namespace matches
