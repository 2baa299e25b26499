/*
 * Reads a board picture into cells, draws cells back into a picture, and plays them ahead on
 * BoxesGame to learn what the screen must show. Model questions run on a temporary game from
 * GameOf, so the caller's cells stay unchanged. ReadCells samples the cell centres;
 * CellsDrawnExactly then renders what it read and compares whole pictures. FindWin chains Groups
 * and Press in a depth-first search whose limit and findings live in one Search. Columns and rows
 * count from 1, and a cell value of 0 is empty.
 */
#include "BoardPlay.h"

#include "boxes/BoxesDrawing.h"
#include "qt/QtPixels.h"
#include "shell/Texts.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <unordered_set>

namespace tivaro::window {

namespace {

constexpr int32_t Cols = BoxesGame::Cols;
constexpr int32_t Rows = BoxesGame::Rows;

// The model wants a random source; nothing here deals.
BoxesGame GameOf(const Cells& cells)
{
    // Static, so it outlives the returned game that was constructed with it.
    static ScriptedRandom unused;
    BoxesGame game(unused);
    game.BlockBoard = cells;
    return game;
}

QRgb ToQRgb(Rgb c) { return qRgb(c.R, c.G, c.B); }

std::string Key(const Cells& cells)
{
    std::string key;
    key.reserve(size_t{Cols} * Rows);
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            key += static_cast<char>(cells[c][r]);
    return key;
}

// The state of one FindWin call. Lost can be shared between branches because whether a position
// can be cleared depends on its cells, not on the presses that led there.
struct Search {
    int64_t Budget;
    std::unordered_set<std::string> Lost;
    std::vector<CellPos> Path;

    bool Solve(const Cells& cells)
    {
        if (Cleared(cells))
            return true;
        // A cleared board costs nothing; any other position costs one, repeats included. With a
        // budget of 1 the first board is examined, and its successors fail here unless they are
        // cleared.
        if (--Budget < 0)
            return false;
        // A colour with one block left can never be cleared.
        std::array<int32_t, MaxColours + 1> count{};
        for (int32_t c = 1; c <= Cols; ++c)
            for (int32_t r = 1; r <= Rows; ++r)
                ++count[cells[c][r]];
        // Skips count[0], the number of empty cells: a single empty cell is no obstacle.
        if (std::find(count.begin() + 1, count.end(), 1) != count.end())
            return false;
        std::string key = Key(cells);
        if (Lost.contains(key))
            return false;
        std::vector<Group> groups = Groups(cells);
        std::stable_sort(groups.begin(), groups.end(), [](Group a, Group b) { return a.Size > b.Size; });
        for (const Group& group : groups) {
            Path.push_back(group.Cell);
            if (Solve(Press(cells, group.Cell)))
                return true;
            Path.pop_back();
            // Out of budget means undecided, not lost, so this returns before the insert below can
            // record the position.
            if (Budget < 0)
                return false;
        }
        Lost.insert(std::move(key));
        return false;
    }
};

} // namespace

std::optional<Cells> ReadCells(const QImage& picture, int32_t colours, QSize pixels)
{
    if (picture.size() != pixels)
        return std::nullopt;
    Cells cells{};
    for (int32_t c = 1; c <= Cols; ++c) {
        for (int32_t r = 1; r <= Rows; ++r) {
            const QPoint centre = CellCentre({c, r}, pixels);
            // ToQRgb gives opaque colours, so the alpha bits are set here too; the comparison is
            // then by colour alone.
            const QRgb shown = picture.pixel(centre) | 0xFF000000u;
            int32_t value = -1;
            if (shown == ToQRgb(White))
                value = 0;
            for (int32_t v = 1; v <= colours && value < 0; ++v)
                if (shown == ToQRgb(BlockColours[v]))
                    value = v;
            if (value < 0)
                return std::nullopt;
            cells[c][r] = value;
        }
    }
    return cells;
}

QImage Render(const Cells& cells, QSize pixels)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::magenta); // the drawing must cover every pixel
    Canvas canvas(PixelsOf(image));
    DrawBlockBoard(canvas, GameOf(cells));
    return image;
}

QImage Render(const Cells& cells, CellPos cursor, QSize pixels)
{
    QImage image = Render(cells, pixels);
    Canvas canvas(PixelsOf(image));
    const BoxesGame game = GameOf(cells);
    const BoardMarks marks = MarksFor(game, cursor);
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            DrawCellMark(canvas, game.BoardSize, {c, r}, marks[c][r]);
    return image;
}

std::string Difference(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    int64_t count = 0;
    std::ostringstream first;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y) | 0xFF000000u;
            const QRgb b = expected.pixel(x, y) | 0xFF000000u;
            // count++ is reached only for a differing pixel, so the text describes the first one
            // in row order. setw lasts for one output and is repeated; hex and the zero fill
            // persist.
            if (a != b && count++ == 0)
                first << "first at (" << x << ", " << y << "): shown #" << std::hex << std::setfill('0')
                      << std::setw(6) << (a & 0xFFFFFFu) << ", expected #" << std::setw(6) << (b & 0xFFFFFFu);
        }
    }
    if (count == 0)
        return {};
    return std::to_string(count) + " pixels differ, " + first.str();
}

QRect CellPixels(CellPos cell, QSize pixels)
{
    const PixelRect rect = CellRect({Cols, Rows}, cell, pixels.width(), pixels.height());
    // Right and Bottom lie one past the cell, but QRect's corners are inclusive: edges 0 and 21
    // become pixels 0 to 20, with their centre at 10.
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

QPoint CellCentre(CellPos cell, QSize pixels) { return CellPixels(cell, pixels).center(); }

std::vector<Group> Groups(const Cells& cells)
{
    BoxesGame game = GameOf(cells);
    std::array<std::array<bool, Rows + 1>, Cols + 1> seen{};
    std::vector<Group> groups;
    for (int32_t c = 1; c <= Cols; ++c) {
        for (int32_t r = 1; r <= Rows; ++r) {
            if (seen[c][r] || cells[c][r] == 0)
                continue;
            const int32_t size = game.FindGroup({c, r});
            // FindGroup leaves the group in GroupCells from index 1. Marking its cells, even for a
            // lone block, keeps the scan from reporting a group again from another of its cells.
            for (int32_t i = 1; i <= size; ++i)
                seen[game.GroupCells[i].Col][game.GroupCells[i].Row] = true;
            if (size >= 2)
                groups.push_back({{c, r}, size});
        }
    }
    return groups;
}

Cells Press(const Cells& cells, CellPos cell)
{
    BoxesGame game = GameOf(cells);
    // RemoveGroup takes the group FindGroup has just found, so this order matters. Below two
    // blocks the board comes back unchanged.
    if (game.FindGroup(cell) >= 2)
        game.RemoveGroup();
    return game.BlockBoard;
}

int32_t GroupSizeAt(const Cells& cells, CellPos cell) { return GameOf(cells).FindGroup(cell); }

std::vector<CellPos> GroupAt(const Cells& cells, CellPos cell)
{
    BoxesGame game = GameOf(cells);
    const int32_t size = game.FindGroup(cell);
    return {game.GroupCells.begin() + 1, game.GroupCells.begin() + 1 + size};
}

bool Cleared(const Cells& cells) { return GameOf(cells).BoardCleared(); }

std::optional<std::vector<CellPos>> FindWin(const Cells& cells, int64_t nodeBudget)
{
    Search search{nodeBudget, {}, {}};
    // A board already cleared gives an empty path, which still is a win. No value means that no
    // win exists or that the budget ran out, without telling which.
    if (search.Solve(cells))
        return search.Path;
    return std::nullopt;
}

std::string Picture(const Cells& cells)
{
    std::string text;
    for (int32_t r = 1; r <= Rows; ++r) {
        for (int32_t c = 1; c <= Cols; ++c)
            text += cells[c][r] == 0 ? '.' : static_cast<char>('0' + cells[c][r]);
        text += '\n';
    }
    return text;
}

std::string ExpectedCellName(const Cells& cells, CellPos cell)
{
    const int32_t v = cells[cell.Col][cell.Row];
    std::string name = std::string(v ? texts::ColourNames[size_t(v)] : texts::EmptyCell) + "，第 " +
                       std::to_string(cell.Col) + " 列，第 " + std::to_string(cell.Row) + " 行";
    // A block in a group of 3 ends in "，3 个相连"; a lone block's name stops after its row.
    if (v && GroupSizeAt(cells, cell) >= 2)
        name += "，" + std::to_string(GroupSizeAt(cells, cell)) + " 个相连";
    return name;
}

int32_t BlocksLeft(const Cells& cells)
{
    int32_t blocks = 0;
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            blocks += cells[c][r] != 0;
    return blocks;
}

std::string ExpectedBoardDescription(const Cells& cells)
{
    return "10 × 16，剩余 " + std::to_string(BlocksLeft(cells)) + " 个方块";
}

std::optional<Cells> CellsDrawnExactly(const QImage& picture, int32_t colours, QSize pixels)
{
    std::optional<Cells> cells = ReadCells(picture, colours, pixels);
    // Centres alone would accept a board with something over a cell's edge; the full comparison
    // rejects it. The check of cells comes first because Render needs a value.
    if (!cells || !Difference(picture, Render(*cells, pixels)).empty())
        return std::nullopt;
    return cells;
}

std::string WhyNotDrawnExactly(const QImage& picture, int32_t colours, QSize pixels)
{
    const std::optional<Cells> cells = ReadCells(picture, colours, pixels);
    return cells ? Difference(picture, Render(*cells, pixels)) : "no board of cells shown";
}

} // namespace tivaro::window
