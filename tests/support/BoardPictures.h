#pragma once
// Boards written as small pictures: one string per row, top row first; '.'
// is an empty cell and '1'..'9' a block colour. A picture with fewer rows
// than the board fills its bottom rows; shorter rows are padded with '.'.
#include "boxes/BoxesGame.h"

#include <string>
#include <vector>

namespace tivaro::testing {

inline void SetBoard(BoxesGame& game, const std::vector<std::string>& picture)
{
    for (auto& column : game.BlockBoard)
        column.fill(0);
    const int32_t top = BoxesGame::Rows - static_cast<int32_t>(picture.size()) + 1;
    for (size_t i = 0; i < picture.size(); ++i) {
        const std::string& line = picture[i];
        for (int32_t c = 1; c <= BoxesGame::Cols && c <= static_cast<int32_t>(line.size()); ++c) {
            const char ch = line[c - 1];
            game.BlockBoard[c][top + static_cast<int32_t>(i)] = ch == '.' ? 0 : ch - '0';
        }
    }
}

// The bottom `rows` rows of the board as a picture, in SetBoard's form.
inline std::vector<std::string> Picture(const BoxesGame& game, int32_t rows = BoxesGame::Rows)
{
    std::vector<std::string> picture;
    for (int32_t r = BoxesGame::Rows - rows + 1; r <= BoxesGame::Rows; ++r) {
        std::string line;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c) {
            const int32_t v = game.BlockBoard[c][r];
            line += v == 0 ? '.' : static_cast<char>('0' + v);
        }
        picture.push_back(line);
    }
    return picture;
}

inline void FillBoard(BoxesGame& game, int32_t colour)
{
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            game.BlockBoard[c][r] = colour;
}

inline void Checkerboard(BoxesGame& game, int32_t a = 1, int32_t b = 2)
{
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            game.BlockBoard[c][r] = (c + r) % 2 == 0 ? a : b;
}

} // namespace tivaro::testing
