#pragma once
// Board cells, sizes, colours and the pixel geometry shared by both games.
#include <array>
#include <cstdint>
#include <optional>

namespace tivaro {

// A board cell; column 1 is the left edge, row 1 the top.
struct CellPos {
    int32_t Col = 0;
    int32_t Row = 0;
    friend constexpr bool operator==(CellPos, CellPos) = default;
};

struct BoardSize {
    int32_t Cols = 0;
    int32_t Rows = 0;
    friend constexpr bool operator==(BoardSize, BoardSize) = default;
    constexpr bool Contains(CellPos p) const { return p.Col >= 1 && p.Col <= Cols && p.Row >= 1 && p.Row <= Rows; }
};

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

inline constexpr int32_t MaxColours = 9;

// Block colours by index 1..9; index 0 is unused (an empty cell is drawn white).
inline constexpr std::array<Rgb, MaxColours + 1> BlockColours = {{
    {0, 0, 0},
    {255, 255, 0},   // yellow
    {255, 0, 0},     // red
    {0, 0, 255},     // blue
    {0, 255, 0},     // lime
    {128, 0, 0},     // maroon
    {0, 128, 0},     // green
    {0, 255, 255},   // aqua
    {166, 202, 240}, // sky blue
    {192, 220, 192}, // money green
}};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Black{0, 0, 0};

// Pixel rectangle: Left/Top included, Right/Bottom excluded.
struct PixelRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// The rectangle of a cell on an image of width x height pixels.
PixelRect CellRect(BoardSize size, CellPos cell, int32_t width, int32_t height);

// The cell under pixel (x, y) of such an image, or none when it falls outside
// the board (or the image has no area). Division truncates toward zero, so a
// position less than one cell left of or above the image still maps to
// column or row 1. Computed in 64 bits: no position overflows.
std::optional<CellPos> CellAt(BoardSize size, int32_t width, int32_t height, int32_t x, int32_t y);

// The cells as screen readers count a table's: row by row from the top, each
// row from the left, the top-left cell 0. -1 for a cell off the board.
int32_t ReadingIndex(BoardSize size, CellPos cell);
// The cell at that place in reading order, or none.
std::optional<CellPos> CellAtReadingIndex(BoardSize size, int64_t index);

} // namespace tivaro
