/*
 * Turns the game's state into tones and spoken words, keeping no state of its own. The head is
 * SnakeBody[1] and rows grow downwards, so the cue and the words both measure the food as columns
 * to the right of that cell and rows above it. A step's cue first asks whether the next step would
 * end the game, and only if not tells the food's place.
 */
#include "snake/SnakeSound.h"

#include "shell/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tivaro {

bool NextStepFatal(const SnakeGame& game)
{
    const CellPos head = game.SnakeBody[1];
    CellPos next = head;
    switch (game.Direction) {
    case HeadLeft: --next.Col; break;
    case HeadUp: --next.Row; break;
    case HeadRight: ++next.Col; break;
    case HeadDown: ++next.Row; break;
    // Without a heading nothing is fatal, so StepCue goes on to the food's place.
    default: return false;
    }
    if (next.Col < 1 || next.Col > SnakeGame::Side || next.Row < 1 || next.Row > SnakeGame::Side)
        return true;
    for (int32_t k = 2; k <= game.SnakeLength; ++k)
        if (game.SnakeBody[k] == next)
            return true;
    return false;
}

SoundCue StepCue(const SnakeGame& game)
{
    if (NextStepFatal(game))
        return {CueKind::Warning, 0, WarningHz, 1, StepCueMs};
    const int32_t across = game.FoodCell.Col - game.SnakeBody[1].Col; // > 0: to the right
    const int32_t up = game.SnakeBody[1].Row - game.FoodCell.Row;     // > 0: above
    const auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    const int32_t far = SnakeGame::Side - 1;
    // Food 5 columns right and 2 rows above: pan 0.25 + 0.75 * 5 / 15 = 0.5, pitch 3 semitones up
    // (about 785 Hz), distance 7 and volume 1 - 0.5 * 6 / 29, about 0.9.
    const double pan = across == 0 ? 0 : sign(across) * (0.25 + 0.75 * std::abs(across) / far);
    const double semitones = up == 0 ? 0 : sign(up) * (1 + std::abs(up));
    const int32_t distance = std::abs(across) + std::abs(up);
    const double volume = 1 - 0.5 * std::max(distance - 1, 0) / (2 * far - 1);
    return {CueKind::Step, pan, LevelHz * std::exp2(semitones / 12), volume, StepCueMs};
}

SoundCue EatCue() { return {CueKind::Eat, 0, 0, 1, EatCueMs}; }

SoundCue EndCue() { return {CueKind::End, 0, 0, 1, EndCueMs}; }

std::string FoodWhereabouts(const SnakeGame& game)
{
    const int32_t across = game.FoodCell.Col - game.SnakeBody[1].Col;
    const int32_t up = game.SnakeBody[1].Row - game.FoodCell.Row;
    std::string words(texts::FoodAt);
    if (across != 0)
        words += std::string(across > 0 ? texts::ToTheRight : texts::ToTheLeft) + std::to_string(std::abs(across)) +
                 std::string(texts::Cells);
    // Joins the parts only when both are said.
    if (across != 0 && up != 0)
        words += texts::AndThen;
    if (up != 0)
        words += std::string(up > 0 ? texts::Above : texts::Below) + std::to_string(std::abs(up)) +
                 std::string(texts::Cells);
    return words;
}

std::string NewGameWords(const SnakeGame& game) { return std::string(texts::NewSnakeGame) + FoodWhereabouts(game); }

std::string AteWords(const SnakeGame& game)
{
    // A length of 5 is told as a score of 2.
    return std::string(texts::ScoreIs) + std::to_string(game.SnakeLength - 3) + std::string(texts::Then) +
           FoodWhereabouts(game);
}

std::string EndWords(const SnakeGame& game)
{
    return std::string(texts::SnakeEnded) + std::to_string(game.SnakeLength - 3);
}

} // namespace tivaro
