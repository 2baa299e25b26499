/*
 * Converts between board cells, pixels and reading order by integer arithmetic. Cells count from
 * 1, pixels and reading indexes from 0, so each conversion shifts by one on the way in or out.
 */
#include "Board.h"

namespace tivaro {

namespace {
// Multiplies before dividing, in 64 bits: 10 pixels over 3 columns put the edges at 0, 3, 6 and
// 10, so neighbours share an edge and no pixel is left over.
int32_t Edge(int64_t index, int64_t extent, int64_t count) { return static_cast<int32_t>(index * extent / count); }
} // namespace

PixelRect CellRect(BoardSize size, CellPos cell, int32_t width, int32_t height)
{
    if (size.Cols <= 0 || size.Rows <= 0)
        return {};
    return {Edge(cell.Col - 1, width, size.Cols), Edge(cell.Row - 1, height, size.Rows),
            Edge(cell.Col, width, size.Cols), Edge(cell.Row, height, size.Rows)};
}

std::optional<CellPos> CellAt(BoardSize size, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const CellPos cell{static_cast<int32_t>(int64_t{x} * size.Cols / width + 1),
                       static_cast<int32_t>(int64_t{y} * size.Rows / height + 1)};
    if (!size.Contains(cell))
        return std::nullopt;
    return cell;
}

int32_t ReadingIndex(BoardSize size, CellPos cell)
{
    return size.Contains(cell) ? (cell.Row - 1) * size.Cols + (cell.Col - 1) : -1;
}

std::optional<CellPos> CellAtReadingIndex(BoardSize size, int64_t index)
{
    if (size.Cols <= 0 || size.Rows <= 0 || index < 0 || index >= int64_t{size.Cols} * size.Rows)
        return std::nullopt;
    // With 4 columns, index 6 is column 3 of row 2.
    return CellPos{static_cast<int32_t>(index % size.Cols) + 1, static_cast<int32_t>(index / size.Cols) + 1};
}

} // namespace tivaro
