#pragma once
// The snake game as plain data and procedures: a snake on a 16 x 16 board
// that steps one cell per call, eats food to grow and dies at walls and on
// itself. Arrays are 1-based; index 0 is unused.
#include "common/Board.h"
#include "common/Random.h"

#include <array>
#include <cstdint>

namespace tivaro {

// Headings, as the game stores them in Direction.
enum Heading : int32_t { HeadLeft = 1, HeadUp = 2, HeadRight = 3, HeadDown = 4 };

// Arrow keys by their Windows virtual-key codes.
enum class ArrowKey : int32_t { Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28 };

// The heading after an arrow key: only quarter turns are taken; the key of
// the current heading or its opposite leaves it unchanged.
int32_t TurnedDirection(int32_t direction, ArrowKey key);

class SnakeGame {
public:
    static constexpr int32_t Side = 16; // the walls; fixed, not BoardSize
    static constexpr int32_t BodyCapacity = 1024;

    explicit SnakeGame(RandomSource& random);

    std::array<CellPos, BodyCapacity + 1> SnakeBody{}; // head first
    int32_t SnakeLength = 3;
    int32_t Direction = HeadRight;
    CellPos FoodCell{};
    const ::tivaro::BoardSize BoardSize{Side, Side};

    // The start snake (8,9),(7,9),(6,9), food placed with the heading as it
    // stands, then heading right.
    void NewSnakeGame();
    // One step in Direction. False ends the game and changes nothing: a wall
    // or the body ahead, or (on a nearly full board) no cell left for food.
    bool StepSnake();
    // Puts FoodCell on a random cell off the snake and off the head's line
    // of travel. False, with FoodCell unchanged, when no such cell exists.
    bool PlaceFood();
    // One random pick of FoodCell, off the head's line of travel.
    void PickFoodCell();
    // True when no snake cell lies on FoodCell.
    bool FoodCellFree() const;

    void ArrowKeyDown(ArrowKey key) { Direction = TurnedDirection(Direction, key); }

private:
    bool QualifyingFoodCellExists() const;
    RandomSource& Random;
};

} // namespace tivaro
