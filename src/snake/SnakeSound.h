#pragma once
// TivaroSnake by ear: what each step sounds like and what is said of the
// rare events, decided from the game alone. A player tells the food's side
// by the pan, above or below by the pitch, and its nearness by the loudness.
#include "shell/Sound.h"
#include "snake/SnakeGame.h"

#include <string>

namespace tivaro {

inline constexpr int32_t StepCueMs = 60;
inline constexpr int32_t EatCueMs = 160; // with its rest
inline constexpr int32_t EndCueMs = 360;
inline constexpr double LevelHz = 660; // a step's tone when the food is on the head's row
inline constexpr double WarningHz = 150;

// True when a step in the current heading would end the game: a wall, or
// the snake's own body (its tail included, as StepSnake counts it).
bool NextStepFatal(const SnakeGame& game);

// The cue after a step: the warning when the next one would be fatal, else
// the food's place from the head: panned by the column offset (any offset
// is heard off centre, 15 columns full to that side), one semitone higher
// per row above (lower below) plus one for any offset, and from full
// loudness next to the head down to half at 30 cells away.
SoundCue StepCue(const SnakeGame& game);
// A meal's chime, after the step's cue (the new food's place, or the
// warning): what the player must act on comes first.
SoundCue EatCue();
SoundCue EndCue();

// Where the food lies from the head, as a screen reader says it:
// "食物在右方 5 格、上方 2 格".
std::string FoodWhereabouts(const SnakeGame& game);
// What is said at a game's start, after a meal and at the end.
std::string NewGameWords(const SnakeGame& game);
std::string AteWords(const SnakeGame& game);
std::string EndWords(const SnakeGame& game);

} // namespace tivaro
