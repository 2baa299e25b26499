/*
 * Keeps the snake as an array of cells with the head at index 1. A key changes the heading alone;
 * a step moves or lengthens the body, and eating also places new food, which can fail on a crowded
 * board and end the game. NewSnakeGame lays out the body, so it comes before the first step.
 */
#include "SnakeGame.h"

namespace tivaro {

namespace {
bool Vertical(int32_t direction) { return direction == HeadUp || direction == HeadDown; }
bool Horizontal(int32_t direction) { return direction == HeadLeft || direction == HeadRight; }

CellPos Ahead(CellPos head, int32_t direction)
{
    switch (direction) {
    case HeadLeft: return {head.Col - 1, head.Row};
    case HeadUp: return {head.Col, head.Row - 1};
    case HeadRight: return {head.Col + 1, head.Row};
    case HeadDown: return {head.Col, head.Row + 1};
    default: return head;
    }
}
} // namespace

// Left is taken only from a vertical heading, so with HeadRight it returns HeadRight; testing the
// axis refuses both the same and the opposite heading.
int32_t TurnedDirection(int32_t direction, ArrowKey key)
{
    switch (key) {
    case ArrowKey::Left: return Vertical(direction) ? HeadLeft : direction;
    case ArrowKey::Up: return Horizontal(direction) ? HeadUp : direction;
    case ArrowKey::Right: return Vertical(direction) ? HeadRight : direction;
    case ArrowKey::Down: return Horizontal(direction) ? HeadDown : direction;
    }
    return direction;
}

SnakeGame::SnakeGame(RandomSource& random) : Random(random) {}

void SnakeGame::NewSnakeGame()
{
    SnakeBody[1] = {8, 9};
    SnakeBody[2] = {7, 9};
    SnakeBody[3] = {6, 9};
    SnakeLength = 3;
    PlaceFood(); // reads the heading left by the last game or a key since
    Direction = HeadRight;
}

bool SnakeGame::StepSnake()
{
    const CellPos head = SnakeBody[1];
    // The walls are tested first, so the cell computed next lies on the board.
    if ((Direction == HeadLeft && head.Col == 1) || (Direction == HeadRight && head.Col == Side) ||
        (Direction == HeadUp && head.Row == 1) || (Direction == HeadDown && head.Row == Side))
        return false;
    const CellPos next = Ahead(head, Direction);
    // The tail counts although it would move away in this very step.
    for (int32_t k = 2; k <= SnakeLength; ++k) {
        if (SnakeBody[k] == next)
            return false;
    }

    if (next == FoodCell) {
        ++SnakeLength;
        // Copying runs from the tail end towards the head, so each cell is read before it is
        // overwritten.
        for (int32_t k = SnakeLength; k >= 2; --k)
            SnakeBody[k] = SnakeBody[k - 1];
        SnakeBody[1] = FoodCell;
        // The grown snake is already in place here, so the new food avoids it too. On failure
        // FoodCell is unchanged and shifting back restores the body.
        if (!PlaceFood()) {
            // The board is too full for food: the game ends as it stood.
            for (int32_t k = 1; k < SnakeLength; ++k)
                SnakeBody[k] = SnakeBody[k + 1];
            --SnakeLength;
            return false;
        }
        return true;
    }

    for (int32_t k = SnakeLength; k >= 2; --k)
        SnakeBody[k] = SnakeBody[k - 1];
    SnakeBody[1] = next;
    return true;
}

bool SnakeGame::QualifyingFoodCellExists() const
{
    // Marking cells counts one only once when the body and the head's line share it. At the start,
    // heading right, the body lies in row 9, so 256 - 16 = 240 cells remain.
    std::array<std::array<bool, Side + 1>, Side + 1> taken{};
    int32_t free = Side * Side;
    auto take = [&](CellPos p) {
        if (p.Col >= 1 && p.Col <= Side && p.Row >= 1 && p.Row <= Side && !taken[p.Col][p.Row]) {
            taken[p.Col][p.Row] = true;
            --free;
        }
    };
    for (int32_t k = 1; k <= SnakeLength; ++k)
        take(SnakeBody[k]);
    const CellPos head = SnakeBody[1];
    for (int32_t i = 1; i <= Side; ++i) {
        if (Vertical(Direction))
            take({head.Col, i});
        if (Horizontal(Direction))
            take({i, head.Row});
    }
    return free > 0;
}

bool SnakeGame::PlaceFood()
{
    // Without this check the picks below would never end on a full board.
    if (!QualifyingFoodCellExists())
        return false;
    do {
        PickFoodCell();
    } while (!FoodCellFree());
    return true;
}

void SnakeGame::PickFoodCell()
{
    const CellPos head = SnakeBody[1];
    do {
        // The column is redrawn only while the snake moves vertically, the row only while it moves
        // horizontally.
        FoodCell.Col = Random.Uniform(Side) + 1;
    } while (Vertical(Direction) && FoodCell.Col == head.Col);
    do {
        FoodCell.Row = Random.Uniform(Side) + 1;
    } while (Horizontal(Direction) && FoodCell.Row == head.Row);
}

bool SnakeGame::FoodCellFree() const
{
    for (int32_t k = 1; k <= SnakeLength; ++k) {
        if (SnakeBody[k] == FoodCell)
            return false;
    }
    return true;
}

} // namespace tivaro
