// TivaroSnake by ear, without any toolkit: each step's cue decided from the
// game, the samples every front end plays, and the words of the rare events.
#include "RecordingView.h"
#include "programs/Descriptions.h"
#include "shell/Sound.h"
#include "shell/Texts.h"
#include "snake/SnakePlay.h"
#include "snake/SnakeSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

// Checks the sound side of the snake game at three levels: the cue chosen from a game state, the
// samples made from a cue, and the order in which a played game emits cues and spoken words. The
// pure tests place a snake, food and heading by hand and compare the result with worked figures.
// The play tests drive a real SnakePlay against a recording view, calling its key and timer
// handlers directly, so no clock or sound device is involved. Their expectations depend on call
// order, because the view's lists keep growing until a test clears them.
SnakeGame At(RandomSource& random, const std::vector<CellPos>& body, CellPos food, int32_t direction)
{
    SnakeGame game(random);
    for (size_t k = 0; k < body.size(); ++k)
        game.SnakeBody[k + 1] = body[k];
    // The body is stored from index 1, with the head there, so the length equals the number of
    // cells passed in and index 0 stays outside the snake.
    game.SnakeLength = int32_t(body.size());
    game.FoodCell = food;
    game.Direction = direction;
    return game;
}

// Head first, trailing to the left: heading right is free, while heading left would run into the
// neck.
const std::vector<CellPos> Start{{8, 9}, {7, 9}, {6, 9}};

} // namespace

TEST(SnakeSound, TheStepCuePlacesTheFoodOrWarnsOfAFatalStep)
{
    ScriptedRandom random;
    struct Case {
        const char* Name;
        std::vector<CellPos> Body;
        int32_t Heading;
        CellPos Food;
        bool Warning;
        double Pan, Hz, Volume;
    };
    // The figures follow the offset from head to food. Pan is 0 in the same column, otherwise 0.25
    // plus 0.05 a column: 5 columns right give 0.5, 7 left give -0.6. Pitch is 660 Hz on the same
    // row, otherwise shifted by rows plus one semitones: 7 up is 8 semitones, 1047.68 Hz. Volume
    // falls from 1 at one cell to 0.5 at 30 cells, the longest walk on the board. A fatal step
    // replaces all this with a centred 150 Hz.
    const Case cases[] = {
        {"right on the row", Start, HeadRight, {13, 9}, false, 0.5, 660.0, 1 - 0.5 * 4 / 29},
        {"straight above", Start, HeadRight, {8, 2}, false, 0, 1047.68, 1 - 0.5 * 6 / 29},
        {"left and below", Start, HeadRight, {1, 16}, false, -0.6, 415.77, 1 - 0.5 * 13 / 29},
        {"next to the head", Start, HeadRight, {9, 9}, false, 0.3, 660.0, 1},
        {"one row up: off the level", Start, HeadRight, {8, 8}, false, 0, 740.82, 1},
        {"the farthest corner", {{1, 16}, {1, 15}, {1, 14}}, HeadDown, {16, 1}, true, 0, 150, 1},
        {"farthest, heading away from the wall", {{1, 16}, {2, 16}, {3, 16}}, HeadUp, {16, 1}, false, 1.0, 1663.10,
         0.5},
        {"the right wall ahead", {{16, 4}, {15, 4}, {14, 4}}, HeadRight, {1, 1}, true, 0, 150, 1},
        {"the top wall ahead", {{3, 1}, {3, 2}, {3, 3}}, HeadUp, {1, 16}, true, 0, 150, 1},
        {"the tail ahead", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, HeadDown, {1, 1}, true, 0, 150, 1},
        {"the body beside, not ahead", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, HeadUp, {5, 1}, false, 0, 660 * std::exp2(5 / 12.0),
         1 - 0.5 * 3 / 29},
        {"a wall one cell off", {{2, 8}, {3, 8}, {4, 8}}, HeadLeft, {1, 8}, false, -0.3, 660, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const SnakeGame game = At(random, c.Body, c.Food, c.Heading);
        const SoundCue cue = StepCue(game);
        EXPECT_EQ(cue.Kind, c.Warning ? CueKind::Warning : CueKind::Step);
        EXPECT_EQ(NextStepFatal(game), c.Warning);
        EXPECT_NEAR(cue.Pan, c.Pan, 1e-9);
        // The table's frequencies are rounded to two decimals, so they can't be held to the
        // tolerance used for pan and volume.
        EXPECT_NEAR(cue.FrequencyHz, c.Hz, 0.01 * 2);
        EXPECT_NEAR(cue.Volume, c.Volume, 1e-9);
        EXPECT_LE(cue.DurationMs, 80);
    }
}

TEST(SnakeSound, TheWarningComesExactlyBeforeTheStepsThatEndTheGame)
{
    // Random turns over many games: the warning must agree with the model's
    // own step, which a copy takes (a meal on a full board aside).
    ScriptedRandom random({}, 7);
    SnakeGame game(random);
    int64_t warnings = 0, steps = 0;
    for (int round = 0; round < 300; ++round) {
        game.NewSnakeGame();
        for (int step = 0; step < 400; ++step) {
            // About one step in four tries a turn, so the snake wanders into its body as well as
            // into walls.
            if (random.Uniform(4) == 0)
                game.ArrowKeyDown(static_cast<ArrowKey>(0x25 + random.Uniform(4)));
            SnakeGame copy(game);
            const bool fatal = NextStepFatal(game);
            // The prediction is made on the unstepped game and only the copy's return value is
            // compared; false from StepSnake means the game ended.
            ASSERT_EQ(fatal, !copy.StepSnake()) << "round " << round << " step " << step;
            ++steps;
            if (fatal) {
                ++warnings;
                // The doomed game is left unstepped, since the next round starts a new one.
                break;
            }
            game.StepSnake();
        }
    }
    // These two floors keep the test from passing on nothing: over 250 of the 300 rounds must
    // reach a fatal step within their 400 steps.
    EXPECT_GT(warnings, 250);
    EXPECT_GT(steps, 3000);
}

TEST(SnakeSound, TheSamplesCarryThePanThePitchAndTheLoudness)
{
    struct Case {
        SoundCue Cue;
        // Equals the squared cosine of (pan + 1) * 45 degrees. Pan 0.5 gives 67.5 degrees and
        // 0.1464; the centre gives 0.5.
        double LeftShare; // of the energy
    };
    const Case cases[] = {
        {{CueKind::Step, -1, 440, 1, 60}, 1.0}, {{CueKind::Step, 0, 880, 1, 60}, 0.5},
        {{CueKind::Step, 1, 660, 0.5, 60}, 0.0}, {{CueKind::Step, 0.5, 660, 1, 60}, 0.1464},
        {{CueKind::Warning, 0, 150, 1, 60}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cue.FrequencyHz);
        const std::vector<int16_t> frames = CueSamples(c.Cue);
        // Frames are interleaved left and right, hence the factor 2 and the loops that advance by
        // two.
        ASSERT_EQ(frames.size(), size_t(c.Cue.DurationMs) * CueSampleRate / 1000 * 2);
        // A tone that began or stopped away from zero would be heard as a click.
        EXPECT_EQ(frames[0], 0);
        EXPECT_EQ(frames[1], 0);
        EXPECT_LE(std::abs(frames[frames.size() - 2]) + std::abs(frames.back()), 2) << "it ends at rest";
        double left = 0, right = 0;
        int crossings = 0, peak = 0;
        for (size_t i = 0; i < frames.size(); i += 2) {
            left += double(frames[i]) * frames[i];
            right += double(frames[i + 1]) * frames[i + 1];
            // At full pan one channel is silent, so pitch and peak are measured on whichever
            // channel is louder in each frame.
            const int16_t louder = std::abs(frames[i]) > std::abs(frames[i + 1]) ? frames[i] : frames[i + 1];
            peak = std::max(peak, std::abs(int(louder)));
            const int16_t before = i >= 2 ? (std::abs(frames[i - 2]) > std::abs(frames[i - 1]) ? frames[i - 2] : frames[i - 1]) : 0;
            // Zero counts as positive, and the first frame has no predecessor to compare with.
            crossings += (before < 0) != (louder < 0) && i >= 2 ? 1 : 0;
        }
        EXPECT_NEAR(left / (left + right), c.LeftShare, 0.01);
        // Two zero crossings a period.
        EXPECT_NEAR(crossings / 2.0 / (c.Cue.DurationMs / 1000.0), c.Cue.FrequencyHz, c.Cue.FrequencyHz * 0.05);
        const double panGain = std::max(std::cos((c.Cue.Pan + 1) * M_PI / 4), std::sin((c.Cue.Pan + 1) * M_PI / 4));
        // For the centred full-volume step: 0.5 * 32767 * 0.7071, about 11585; the warning is
        // scaled by 0.6 to about 6951. The margin allows for samples that miss the crest of the
        // wave.
        EXPECT_NEAR(peak, 0.5 * 32767 * c.Cue.Volume * panGain * (c.Cue.Kind == CueKind::Warning ? 0.6 : 1), 400);
    }
    // The chimes: longer; the meal's starts with a rest that sets it apart
    // from the step's cue before it.
    for (const SoundCue& cue : {EatCue(), EndCue()}) {
        const std::vector<int16_t> frames = CueSamples(cue);
        EXPECT_EQ(frames.size(), size_t(cue.DurationMs) * CueSampleRate / 1000 * 2);
        EXPECT_GT(cue.DurationMs, StepCueMs);
    }
    const std::vector<int16_t> meal = CueSamples(EatCue());
    // Counts samples of both channels in the first 30 ms, not frames.
    const size_t rest = size_t(CueSampleRate) * 2 * 30 / 1000;
    EXPECT_TRUE(std::all_of(meal.begin(), meal.begin() + std::ptrdiff_t(rest), [](int16_t v) { return v == 0; }));
    // Without this, an entirely silent chime would satisfy the check for the rest.
    EXPECT_TRUE(std::any_of(meal.begin() + std::ptrdiff_t(rest), meal.end(), [](int16_t v) { return v != 0; }));
}

TEST(SnakeSound, TheFoodIsSaidByItsSideAndRows)
{
    ScriptedRandom random;
    struct Case {
        CellPos Food;
        const char* Words;
    };
    // Columns are named before rows, and an offset of zero is left out: from (8, 9), food at (3,
    // 9) is only "5 left".
    for (const Case& c : {Case{{13, 7}, "食物在右方 5 格、上方 2 格"}, Case{{3, 9}, "食物在左方 5 格"},
                          Case{{8, 16}, "食物在下方 7 格"}, Case{{7, 10}, "食物在左方 1 格、下方 1 格"}}) {
        const SnakeGame game = At(random, Start, c.Food, HeadRight);
        EXPECT_EQ(FoodWhereabouts(game), c.Words);
    }
    // Five cells score 2, because the three starting cells don't count.
    SnakeGame game = At(random, {{8, 9}, {7, 9}, {6, 9}, {5, 9}, {4, 9}}, {10, 9}, HeadRight);
    EXPECT_EQ(NewGameWords(game), "新游戏，食物在右方 2 格");
    EXPECT_EQ(AteWords(game), "得分 2，食物在右方 2 格");
    EXPECT_EQ(EndWords(game), "游戏结束，得分 2");
}

namespace {

struct SoundWindow {
    explicit SoundWindow(bool listening)
        : View({336, 336}), Game(View, SnakeWindow(), std::make_unique<ScriptedRandom>(), [] { return false; })
    {
        View.Listening = listening;
        Game.FormCreate();
    }
    // Must stay declared before Game, which is constructed with it; members are initialised in
    // declaration order.
    RecordingView View;
    SnakePlay Game;
};

} // namespace

// What waits for a sound device: a step's cues in turn, at most two, and
// none that waited past its step (a device just opening plays no burst of
// old places).
TEST(SnakeSound, TheCueQueueKeepsTheNewestTwoAndDropsStaleOnes)
{
    const auto cue = [](double pan) { return SoundCue{CueKind::Step, pan, 660, 1, 60}; };
    CueQueue queue;
    EXPECT_FALSE(queue.Take(0));
    queue.Push(cue(-1), 0);
    queue.Push(cue(0), 10);
    EXPECT_EQ(queue.Take(20), cue(-1));
    EXPECT_EQ(queue.Take(20), cue(0));
    EXPECT_TRUE(queue.Empty());

    queue.Push(cue(-1), 0);
    queue.Push(cue(0), 0);
    queue.Push(cue(1), 0); // the oldest gives way
    // A cue exactly StaleMs old is still played; the last check below shows that one millisecond
    // more drops it.
    EXPECT_EQ(queue.Take(CueQueue::StaleMs), cue(0));
    EXPECT_EQ(queue.Take(CueQueue::StaleMs), cue(1));

    queue.Push(cue(-1), 0);
    queue.Push(cue(1), 140);
    // At 200 the first cue is 200 ms old and skipped, the second only 60 ms old and returned, all
    // in one Take.
    EXPECT_EQ(queue.Take(200), cue(1)) << "the stale one is dropped for the timely one";
    queue.Push(cue(-1), 0);
    EXPECT_EQ(queue.Take(CueQueue::StaleMs + 1), std::nullopt);
    EXPECT_TRUE(queue.Empty());
}

TEST(SnakeSoundPlay, SilentUnlessAScreenReaderListensOrSIsPressed)
{
    SoundWindow quiet(false);
    quiet.Game.EasyItemClick();
    for (int tick = 0; tick < 3; ++tick)
        quiet.Game.Timer1Timer();
    EXPECT_TRUE(quiet.View.Cues.empty());
    EXPECT_TRUE(quiet.View.SoundSwitches.empty()) << "the sound library is never asked for";
    EXPECT_TRUE(quiet.View.Heard.empty());

    // S switches it at once, mid-game, and is said; a held S switches once.
    EXPECT_TRUE(quiet.Game.KeyDown({vk::S}));
    // The repeat is reported as handled yet changes nothing, which the two-entry switch list below
    // confirms.
    EXPECT_TRUE(quiet.Game.KeyDown({vk::S, false, false, false, true}));
    EXPECT_FALSE(quiet.Game.KeyDown({vk::S, false, true}));
    EXPECT_TRUE(quiet.Game.SoundOn());
    quiet.Game.Timer1Timer();
    // The expected cue is computed after the tick, so it describes the board as the step left it.
    EXPECT_EQ(quiet.View.Cues, (std::vector<SoundCue>{StepCue(quiet.Game.Game)}));
    EXPECT_TRUE(quiet.Game.KeyDown({vk::S}));
    quiet.Game.Timer1Timer();
    EXPECT_EQ(quiet.View.Cues.size(), 1u);
    EXPECT_EQ(quiet.View.SoundSwitches, (std::vector<bool>{true, false}));
    EXPECT_EQ(quiet.View.Heard, (std::vector<std::string>{"say 声音提示：开", "say 声音提示：关"}));

    // With a screen reader, on from the first game, until S turns it off:
    // then no later game turns it on again.
    SoundWindow heard(true);
    EXPECT_FALSE(heard.Game.SoundOn()) << "before a game";
    heard.Game.EasyItemClick();
    EXPECT_TRUE(heard.Game.SoundOn());
    EXPECT_TRUE(heard.Game.KeyDown({vk::S}));
    heard.Game.EasyItemClick();
    EXPECT_FALSE(heard.Game.SoundOn());
    // The second game adds no third entry: the player's choice outlasts the listening screen
    // reader.
    EXPECT_EQ(heard.View.SoundSwitches, (std::vector<bool>{true, false}));
}

TEST(SnakeSoundPlay, AGameByEarCuesEveryStepChimesAMealAndTheEndAndSaysTheRareEvents)
{
    SoundWindow ear(true);
    ear.Game.EasyItemClick();
    SnakeGame& game = ear.Game.Game;
    ASSERT_EQ(ear.View.Heard, (std::vector<std::string>{"say " + NewGameWords(game)}));
    // Cleared so that the final comparison covers only what is said after the opening words.
    ear.View.Heard.clear();

    // Two cells ahead of the head at (8, 9): the first tick only moves, the second eats.
    game.FoodCell = {10, 9};
    ear.Game.Timer1Timer();
    ear.Game.Timer1Timer(); // eats
    ASSERT_EQ(game.SnakeLength, 4);
    // Taken now, because the words give the food's place relative to the head, which the coming
    // ticks move.
    const std::string ate = "say " + AteWords(game);
    ear.Game.KeyDown({vk::P});
    ear.Game.KeyDown({vk::P});
    // From column 10, six ticks reach column 16 and the seventh hits the wall, so ten is a bound
    // that stops a broken game from looping on.
    for (int tick = 0; tick < 10 && ear.View.Messages.empty(); ++tick)
        ear.Game.Timer1Timer(); // on to the right wall
    ASSERT_EQ(ear.View.Messages.size(), 1u);
    // Guards the indexing below, which would otherwise read past a short list.
    ASSERT_GE(ear.View.Cues.size(), 5u);
    EXPECT_EQ(ear.View.Cues[0].Kind, CueKind::Step);
    EXPECT_EQ(ear.View.Cues[1].Kind, CueKind::Step) << "the new food's place, before the chime";
    EXPECT_EQ(ear.View.Cues[2], EatCue());
    EXPECT_EQ(ear.View.Cues[ear.View.Cues.size() - 2].Kind, CueKind::Warning) << "a step before the wall";
    // The fatal tick adds the end chime but no step cue of its own, so the warning stands directly
    // before it.
    EXPECT_EQ(ear.View.Cues.back(), EndCue());
    EXPECT_EQ(ear.View.Heard, (std::vector<std::string>{ate, "say 暂停", "say 继续",
                                                        "say 游戏结束，得分 1"}));
}
