/*
 * Checks the board arithmetic and the random sources on their own, without a window. CellRect goes
 * from a cell to its pixels and CellAt from a pixel back to a cell, while ReadingIndex and
 * CellAtReadingIndex convert between cells and a single running number. Cells count from 1, and
 * whatever lies off the board yields no cell or -1. The tests share only constants, so they can
 * run in any order.
 */
#include "common/Board.h"
#include "common/Random.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tivaro;

namespace {
// Ten columns by sixteen rows, so a 210 by 336 image has cells of 21 by 21 pixels.
constexpr BoardSize Boxes{10, 16};
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
} // namespace

TEST(CellRect, SplitsTheImageWithoutGapsAtAnySize)
{
    // Right and Bottom are exclusive: they equal the Left and Top of the next cell.
    EXPECT_EQ(CellRect(Boxes, {1, 1}, 210, 336), (PixelRect{0, 0, 21, 21}));
    EXPECT_EQ(CellRect(Boxes, {10, 16}, 210, 336), (PixelRect{189, 315, 210, 336}));
    EXPECT_EQ(CellRect(Boxes, {10, 16}, 420, 672), (PixelRect{378, 630, 420, 672}));
    // A size that does not divide evenly: cells still tile the image exactly.
    for (int32_t c = 1; c < 10; ++c)
        EXPECT_EQ(CellRect(Boxes, {c, 1}, 215, 337).Right, CellRect(Boxes, {c + 1, 1}, 215, 337).Left);
    // A fixed width of 215 / 10 = 21 would end at 210 and leave five pixel columns uncovered, so
    // the edges have to be scaled from the full size.
    EXPECT_EQ(CellRect(Boxes, {10, 16}, 215, 337).Right, 215);
    EXPECT_EQ(CellRect(Boxes, {10, 16}, 215, 337).Bottom, 337);
}

TEST(CellAt, MapsPixelsToCellsTruncatingTowardZero)
{
    struct Case {
        int32_t X, Y;
        std::optional<CellPos> Expected;
    };
    // The column is X / 21 + 1 in integer division: 209 gives 9 + 1 = 10, and 210 gives 11, which
    // is off the board.
    const Case cases[] = {
        {0, 0, CellPos{1, 1}},
        {20, 20, CellPos{1, 1}},
        {21, 21, CellPos{2, 2}},
        {209, 335, CellPos{10, 16}},
        {-1, -1, CellPos{1, 1}},   // truncation toward zero: still the first cell
        {-20, -20, CellPos{1, 1}},
        {-21, 5, std::nullopt},    // column 0
        {5, -21, std::nullopt},    // row 0
        {210, 5, std::nullopt},    // column 11
        {5, 336, std::nullopt},    // row 17
        {Max32, Max32, std::nullopt},
        {Min32, Min32, std::nullopt},
        {Max32, 5, std::nullopt},
        {5, Min32, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellAt(Boxes, 210, 336, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
}

TEST(CellAt, AnImageWithoutAreaHasNoCells)
{
    // Scaling by a width or height of 0 would divide by zero, so such sizes must yield no cell.
    EXPECT_EQ(CellAt(Boxes, 0, 336, 0, 0), std::nullopt);
    EXPECT_EQ(CellAt(Boxes, 210, 0, 0, 0), std::nullopt);
    EXPECT_EQ(CellAt(Boxes, -5, -5, 0, 0), std::nullopt);
}

// Screen readers count a table's cells row by row: every cell of the board
// has one place, and the places past either end name none.
TEST(ReadingIndex, NumbersEachCellOnceRowByRowFromTheTopLeft)
{
    EXPECT_EQ(ReadingIndex(Boxes, {1, 1}), 0);
    EXPECT_EQ(ReadingIndex(Boxes, {2, 1}), 1);
    // The index is (Row - 1) * 10 + (Col - 1), so {10, 16} gives 150 + 9 = 159.
    EXPECT_EQ(ReadingIndex(Boxes, {1, 2}), 10);
    EXPECT_EQ(ReadingIndex(Boxes, {10, 16}), 159);
    // The round trip also proves that no two indexes share a cell, since one of them would come
    // back changed.
    for (int32_t index = 0; index < 160; ++index) {
        const std::optional<CellPos> cell = CellAtReadingIndex(Boxes, index);
        ASSERT_TRUE(cell.has_value()) << index;
        EXPECT_EQ(ReadingIndex(Boxes, *cell), index);
    }
    // Without a range check {11, 1} would give 10, the index of {1, 2}.
    for (const CellPos off : {CellPos{0, 1}, CellPos{11, 1}, CellPos{1, 0}, CellPos{1, 17}})
        EXPECT_EQ(ReadingIndex(Boxes, off), -1);
    // The last two values do not fit in 32 bits, so the index must be checked before it is
    // narrowed.
    for (const int64_t past : {int64_t{-1}, int64_t{160}, int64_t{Min32} - 1, int64_t{Max32} + 1})
        EXPECT_EQ(CellAtReadingIndex(Boxes, past), std::nullopt) << past;
    EXPECT_EQ(CellAtReadingIndex({0, 16}, 0), std::nullopt);
    EXPECT_EQ(ReadingIndex({0, 0}, {1, 1}), -1);
}

TEST(ScriptedRandom, ReplaysItsScriptThenKeepsGoing)
{
    ScriptedRandom random({3, 17, -1});
    EXPECT_EQ(random.Uniform(10), 3);
    EXPECT_EQ(random.Uniform(10), 7); // reduced modulo n
    // In C++ -1 % 10 is -1, so a negative entry has to be brought into range: -1 becomes 9.
    EXPECT_EQ(random.Uniform(10), 9);
    for (int i = 0; i < 100; ++i) {
        const int32_t v = random.Uniform(4);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 4);
    }
    random.Reseed();
    // Three scripted draws and a hundred after them; reseeding is counted apart.
    EXPECT_EQ(random.Draws, 103);
    EXPECT_EQ(random.Reseeds, 1);
}

TEST(ClockRandom, StaysInRangeAndReseedsDiffer)
{
    ClockRandom a;
    // With 1000 draws over six values, missing one by chance is practically impossible.
    bool seen[6] = {};
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = a.Uniform(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        seen[v] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    // An empty range gives 0 instead of dividing by it.
    EXPECT_EQ(a.Uniform(0), 0);

    // Two seeds taken back to back must still give different streams.
    ClockRandom b;
    ClockRandom c;
    bool differ = false;
    // One differing pair is enough; up to eight are drawn because a single pair could be equal by
    // chance.
    for (int i = 0; i < 8 && !differ; ++i)
        differ = b.Uniform(1 << 30) != c.Uniform(1 << 30);
    EXPECT_TRUE(differ);
}
