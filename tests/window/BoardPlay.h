#pragma once
// The block board as the player sees it: read from the screen's pixels,
// pictured with the game's own drawing, and played ahead on the game model
// to know what each press must show.
#include "boxes/BoxesGame.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::window {

using Cells = decltype(BoxesGame::BlockBoard);

// Where the board image lies in the window's client area.
inline constexpr QPoint BoardOrigin{16, 72};
inline constexpr QSize BoardPixels{210, 336};

// The cells of a board picture, by the colour at each cell's centre: white
// is empty, else one of block colours 1..colours. None when a centre shows
// anything else (the instructions panel, a half-drawn board).
// pixels: the board image's size in device pixels, larger when scaled.
std::optional<Cells> ReadCells(const QImage& picture, int32_t colours, QSize pixels = BoardPixels);

// The picture DrawBlockBoard paints for these cells.
QImage Render(const Cells& cells, QSize pixels = BoardPixels);
// The same with the keyboard cursor on a cell, and its group's marks.
QImage Render(const Cells& cells, CellPos cursor, QSize pixels = BoardPixels);

// Empty when both pictures are equal, else what differs, for a message.
std::string Difference(const QImage& shown, const QImage& expected);

// The cells the picture shows when it is drawn exactly as the game draws
// them: a board fully painted, not one half-drawn or under another window.
std::optional<Cells> CellsDrawnExactly(const QImage& picture, int32_t colours, QSize pixels = BoardPixels);
// What keeps the picture from that, for a message.
std::string WhyNotDrawnExactly(const QImage& picture, int32_t colours, QSize pixels = BoardPixels);

// A cell's pixels in the board image, and its middle.
QRect CellPixels(CellPos cell, QSize pixels = BoardPixels);
QPoint CellCentre(CellPos cell, QSize pixels = BoardPixels);

struct Group {
    CellPos Cell; // its first cell in column-by-column order
    int32_t Size = 0;
};
// Every group of two or more.
std::vector<Group> Groups(const Cells& cells);
// The model's answer to a press on cell: the group there removed, settled.
Cells Press(const Cells& cells, CellPos cell);
int32_t GroupSizeAt(const Cells& cells, CellPos cell);
std::vector<CellPos> GroupAt(const Cells& cells, CellPos cell);
bool Cleared(const Cells& cells);

// Presses that clear the board, found by a depth-first search that tries
// larger groups first and gives up after nodeBudget positions.
std::optional<std::vector<CellPos>> FindWin(const Cells& cells, int64_t nodeBudget);

// Presses that clear `cells`, or, dealt again by `deal` (which gives the new
// board, and false when it could not deal) up to nine times, those of the
// first board where 20,000 positions find some.
template <class Deal>
std::optional<std::vector<CellPos>> WinnableDeal(Cells& cells, Deal&& deal)
{
    std::optional<std::vector<CellPos>> win = FindWin(cells, 20000);
    for (int again = 1; again < 10 && !win && deal(cells); ++again)
        win = FindWin(cells, 20000);
    return win;
}

std::string Picture(const Cells& cells); // one text line per row, for messages

// What a screen reader must be told of a cell: its colour or "空", its place,
// and its group's size from two on (UTF-8).
std::string ExpectedCellName(const Cells& cells, CellPos cell);
int32_t BlocksLeft(const Cells& cells);
// The board's description: its size and the blocks left.
std::string ExpectedBoardDescription(const Cells& cells);

} // namespace tivaro::window
