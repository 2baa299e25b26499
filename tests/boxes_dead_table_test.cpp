#include "BoardPictures.h"
#include "boxes/BoxesDeadTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace tivaro;
using namespace tivaro::solver;
using namespace tivaro::testing;

namespace {

Key KeyOf(const std::vector<std::string>& picture, uint64_t& hash)
{
    ScriptedRandom random;
    BoxesGame game(random);
    SetBoard(game, picture);
    Position p;
    EXPECT_TRUE(FromCells(game.BlockBoard, p));
    Key key;
    hash = MakeKey(p, key);
    return key;
}

// A key of its own for each n; hashed as the table hashes keys.
Key Numbered(uint64_t n)
{
    Key key;
    key.Column[0] = n + 1;
    return key;
}

// One column of blocks, named as the picture's digits from the bottom (a
// nibble each): "1121" is four blocks.
Key Blocks(const std::string& names)
{
    Key key;
    for (const char name : names)
        key.Column[0] = key.Column[0] << 4 | static_cast<uint64_t>(name - '0');
    return key;
}

} // namespace

TEST(BoxesDeadTable, KeysAreTheSameForBoardsThatDifferOnlyInTheColoursNames)
{
    uint64_t a = 0, renamed = 0, swapped = 0, other = 0;
    const Key board = KeyOf({"12", "21"}, a);
    EXPECT_EQ(KeyOf({"34", "43"}, renamed), board);
    EXPECT_EQ(KeyOf({"21", "12"}, swapped), board);
    EXPECT_EQ(renamed, a);
    EXPECT_EQ(swapped, a);
    EXPECT_NE(KeyOf({"12", "22"}, other), board);
    EXPECT_NE(other, a);
}

// Never by a hash alone: a key that shares another's hash is not taken for it.
TEST(BoxesDeadTable, HoldsTheKeysItWasGivenAndNoOtherOfTheSameHash)
{
    DeadTable table(0);
    const Key proven = Numbered(1), other = Numbered(2);
    const uint64_t hash = HashOf(proven);
    EXPECT_FALSE(table.Contains(proven, hash));
    table.Insert(proven, hash, 7, nullptr);
    EXPECT_TRUE(table.Contains(proven, hash));
    EXPECT_FALSE(table.Contains(other, hash));
    EXPECT_FALSE(table.Contains(other, HashOf(other)));
    table.Clear();
    EXPECT_FALSE(table.Contains(proven, hash));
    EXPECT_EQ(table.Bytes(), 0u);
}

// Five keys for one bucket of four (the same hash for all).
TEST(BoxesDeadTable, AFullBucketGivesUpWhatCannotBeMetAgainThenTheLeastWork)
{
    DeadTable table(0);
    const uint64_t hash = 0x123456789ABCDEFu;
    const Key big = Blocks("11111111"), a = Blocks("1112"), b = Blocks("1121"), c = Blocks("1211"),
              d = Blocks("2111"), e = Blocks("1122");
    table.Insert(big, hash, 1000, nullptr);
    table.Insert(a, hash, 10, nullptr);
    table.Insert(b, hash, 20, nullptr);
    table.Insert(c, hash, 30, nullptr);

    table.Insert(d, hash, 40, nullptr);
    EXPECT_FALSE(table.Contains(a, hash)) << "the least work goes first";
    for (const Key& kept : {big, b, c, d})
        EXPECT_TRUE(table.Contains(kept, hash));

    // Searches from now on start at six blocks: the eight can never be met.
    table.Age(6);
    table.Insert(e, hash, 50, nullptr);
    EXPECT_FALSE(table.Contains(big, hash)) << "an unreachable entry goes before any other";
    for (const Key& kept : {b, c, d, e})
        EXPECT_TRUE(table.Contains(kept, hash));

    // A key proven again takes no second slot.
    table.Insert(b, hash, 5, nullptr);
    for (const Key& kept : {b, c, d, e})
        EXPECT_TRUE(table.Contains(kept, hash));
}

TEST(BoxesDeadTable, GrowsWithinItsLimit)
{
    constexpr size_t Limit = size_t{1} << 20;
    DeadTable table(Limit);
    for (uint64_t n = 0; n < 40'000; ++n)
        table.Insert(Numbered(n), HashOf(Numbered(n)), n + 1, nullptr);
    EXPECT_GT(table.Bytes(), Limit / 2);
    EXPECT_LE(table.Bytes(), Limit);
    EXPECT_LE(table.PeakBytes, Limit + Limit / 2);
}

// A cancel during a growth leaves the bigger table half-filled beside the
// old one; nothing held is lost, and the next growth gives the spare back.
TEST(BoxesDeadTable, AGrowthEndedByACancelKeepsWhatTheTableHeld)
{
    constexpr size_t Limit = size_t{4} << 20;
    const std::atomic<bool> cancelled{true};
    auto insert = [](DeadTable& table, uint64_t n, const std::atomic<bool>* cancel) {
        table.Insert(Numbered(n), HashOf(Numbered(n)), 1, cancel);
    };
    auto held = [](const DeadTable& table, uint64_t below) {
        uint64_t found = 0;
        for (uint64_t n = 0; n < below; ++n)
            found += table.Contains(Numbered(n), HashOf(Numbered(n))) ? 1 : 0;
        return found;
    };
    // The insert that grows the table for the second time.
    uint64_t grows = 0;
    size_t first = 0;
    {
        DeadTable table(Limit);
        insert(table, 0, nullptr);
        first = table.Bytes();
        while (table.Bytes() == first)
            insert(table, ++grows, nullptr);
    }

    DeadTable table(Limit);
    for (uint64_t n = 0; n < grows; ++n)
        insert(table, n, nullptr);
    const uint64_t before = held(table, grows);
    insert(table, grows, &cancelled);
    EXPECT_EQ(table.Bytes(), 3 * first) << "the old table and a spare of twice its size";
    const uint64_t during = held(table, grows + 1);
    EXPECT_GE(during, before);

    insert(table, grows + 1, nullptr);
    EXPECT_EQ(table.Bytes(), 2 * first);
    EXPECT_GE(held(table, grows + 2), during);
}
