#pragma once
// Whether a small board can be cleared, by trying every group in every order
// through BoxesGame's own FindGroup/RemoveGroup: no pruning, nothing shared
// with BoxesSolver, only a set of boards already found dead. For boards of a
// few dozen blocks (more would take too long).
#include "boxes/BoxesGame.h"

#include <set>
#include <string>
#include <vector>

namespace tivaro::testing {

// A cell of each group of two or more blocks, by the game's own FindGroup.
inline std::vector<CellPos> GroupsOf(BoxesGame& game)
{
    std::vector<CellPos> groups;
    std::vector<std::vector<bool>> seen(BoxesGame::Cols + 1, std::vector<bool>(BoxesGame::Rows + 1));
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r) {
            if (seen[c][r] || game.BlockBoard[c][r] == 0)
                continue;
            const int32_t size = game.FindGroup({c, r});
            for (int32_t i = 1; i <= size; ++i)
                seen[game.GroupCells[i].Col][game.GroupCells[i].Row] = true;
            if (size >= 2)
                groups.push_back({c, r});
        }
    return groups;
}

class ExhaustiveClearing {
public:
    bool Clearable(const decltype(BoxesGame::BlockBoard)& board)
    {
        BoxesGame game(Random);
        game.BlockBoard = board;
        return Search(game);
    }

private:
    static std::string KeyOf(const BoxesGame& game)
    {
        std::string key;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                key += static_cast<char>('0' + game.BlockBoard[c][r]);
        return key;
    }

    bool Search(BoxesGame& game)
    {
        bool empty = true;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                empty = empty && game.BlockBoard[c][r] == 0;
        if (empty)
            return true;
        const std::string key = KeyOf(game);
        if (Dead.count(key) != 0)
            return false;
        const auto before = game.BlockBoard;
        for (const CellPos press : GroupsOf(game)) {
            game.FindGroup(press);
            game.RemoveGroup();
            if (Search(game))
                return true;
            game.BlockBoard = before;
        }
        Dead.insert(key);
        return false;
    }

    ScriptedRandom Random;
    std::set<std::string> Dead;
};

} // namespace tivaro::testing
