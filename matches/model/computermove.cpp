#include "model/computermove.h"

namespace matches {
namespace {

bool many(std::int32_t count)
{
    return count >= 2;
}

// Three filled boxes with counts a, b, c in box order: the list index whose count changes
// and the count it gets. Exactly one row applies.
struct Target {
    int index;
    std::int32_t count;
};

Target threeBoxMove(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (many(a) && many(b) && many(c))
        return {2, 1};
    if (many(a) && many(b))
        return {2, 0}; // c is 1
    if (many(a) && many(c))
        return {1, 0}; // b is 1
    if (many(b) && many(c))
        return {0, 0}; // a is 1
    if (many(a))
        return {2, 0}; // 2+, 1, 1
    if (many(b))
        return {2, 0}; // 1, 2+, 1
    if (many(c))
        return {1, 0}; // 1, 1, 2+
    return {2, 0};     // 1, 1, 1
}

// Two filled boxes with counts x, y in box order; the first row that applies.
Target twoBoxMove(std::int32_t x, std::int32_t y)
{
    if (x >= 4 && y >= 2)
        return {0, 2};
    if (x >= 2 && y >= 4)
        return {1, 2};
    if (many(x) && many(y))
        return {0, 1};
    if (many(x))
        return {0, 0};
    if (many(y))
        return {1, 0};
    return {0, 0};
}

} // namespace

std::int32_t RandomBelow(common::RandomSource &random, std::int32_t k)
{
    if (k <= 0)
        return 0;
    return static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(k));
}

ComputerCase ComputerMove(TMatchGame &game, common::RandomSource &random,
                          const common::Clock &clock)
{
    random.reseed(static_cast<std::uint32_t>(clock()));

    // The filled boxes in box order, with their counts at the start of the step.
    std::array<int, kBoxCount> listed{};
    int n = 0;
    for (int box = 0; box < kBoxCount; ++box)
        if (game.Boxes[box] != 0)
            listed[n++] = box;

    const std::int32_t d1 = RandomBelow(random, n);
    const std::int32_t d2 = RandomBelow(random, n);

    auto takeRandomFrom = [&](int box) {
        game.Boxes[box] -= RandomBelow(random, game.Boxes[box]) + 1;
    };
    auto count = [&](int i) { return game.Boxes[listed[i]]; };

    switch (n) {
    case 0:
        return ComputerCase::NoMove;
    case 1: {
        const bool last = count(0) == 1;
        game.Boxes[listed[0]] = last ? 0 : 1;
        game.LastMover = kPlayer2;
        return last ? ComputerCase::LastMatch : ComputerCase::OneLeft;
    }
    case 2: {
        const Target t = twoBoxMove(count(0), count(1));
        game.Boxes[listed[t.index]] = t.count;
        break;
    }
    case 3: {
        const Target t = threeBoxMove(count(0), count(1), count(2));
        game.Boxes[listed[t.index]] = t.count;
        break;
    }
    case 4:
        takeRandomFrom(listed[d2]);
        break;
    default:
        // Every box is filled, so d1 names a box that holds matches.
        takeRandomFrom(d1);
        break;
    }
    game.LastMover = kPlayer2;
    return ComputerCase::NormalMove;
}

} // namespace matches
