// TivaroSnake heard through a real sound server: PulseAudio with a null sink,
// its monitor recorded with parec while the game runs on Xvfb. The cues must
// place the food the screen shows, and a player who only listens must be
// able to eat.
#include "SnakePlay.h"
#include "SoundServer.h"
#include "WindowSuite.h"
#include "snake/SnakeSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

using namespace tivaro;
using namespace tivaro::window;

namespace {

double Semitones(double hz, double from) { return 12 * std::log2(hz / from); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

class SnakeSoundWindow : public WindowSuite {
protected:
    static void SetUpTestSuite()
    {
        StartServer();
        try {
            Sound = std::make_unique<SoundServer>();
        } catch (const std::exception& e) {
            SoundError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        Sound.reset();
        WindowSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        WindowSuite::SetUp();
        ASSERT_TRUE(Sound) << SoundError;
        ProgramOptions options;
        options.Env = Sound->ClientEnv();
        App = std::make_unique<Program>(*Server, TIVARO_SNAKE_PROGRAM, SnakeCaption, options);
        Board = std::make_unique<SnakeBoard>(*Server, *App);
        Sound->StartRecording();
        ASSERT_TRUE(WaitUntil([&] { return !Sound->ReadNew().empty(); })) << "parec records nothing";
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "---- the sound server's log:\n" << Sound->Log() << "----\n";
        Board.reset();
        WindowSuite::TearDown();
    }

    // The cues heard since the last call, with the time each was first
    // whole in the recording.
    std::vector<HeardCue> Listen()
    {
        return Listener.Hear(Sound->ReadNew());
    }

    static inline std::unique_ptr<SoundServer> Sound;
    static inline std::string SoundError;
    std::unique_ptr<SnakeBoard> Board;
    CueListener Listener;
};

// A game run straight into the right wall with sound on by S: one cue per
// step, each where the screen shows the food, the warning a step before the
// wall, then the end's chime.
TEST_F(SnakeSoundWindow, EachStepIsHeardWhereTheFoodLiesThenTheWallIsWarnedOf)
{
    Server->Key(App->Window(), "s");
    const QImage before = Board->Shown();
    Board->ClickStart();
    const SnakeBoard::Started started = Board->WaitForStart(before);
    Follower follower({PlaySnake(started.Start, KeepRight, Board->Pixels())});
    follower.See(started.First);
    ASSERT_TRUE(follower.Line().Ended && !follower.Line().Ate);

    // When each position first showed, and when each cue was first whole
    // in the recording: the recording is read as often as the screen.
    std::vector<Clock::time_point> shown(follower.Line().States.size());
    std::vector<HeardCue> heard;
    std::vector<Clock::time_point> heardAt;
    const auto listen = [&] {
        for (const HeardCue& cue : Listen()) {
            heard.push_back(cue);
            heardAt.push_back(Clock::now());
        }
    };
    const SnakeBoard::Watched end = Board->Follow(follower, {}, [&](const Follower& f) {
        if (shown[f.Position()] == Clock::time_point{})
            shown[f.Position()] = Clock::now();
        listen();
    });
    ASSERT_EQ(end.Fault, "");
    ASSERT_TRUE(end.Box);
    ASSERT_TRUE(WaitUntil([&] { return listen(), !heard.empty() && heard.back().DurationMs > 200; }, 5s))
        << heard.size() << " cues and no end chime";

    const std::vector<SnakeGame>& states = follower.Line().States;
    const size_t steps = states.size() - 1; // the fatal one not counted
    ASSERT_EQ(heard.size(), steps + 1) << "a cue per step and the end's chime";
    std::vector<double> gaps;
    for (size_t k = 1; k <= steps; ++k) {
        SCOPED_TRACE("after step " + std::to_string(k) + ": " + Describe(states[k]));
        const HeardCue& cue = heard[k - 1];
        const SnakeGame& now = states[k];
        EXPECT_LE(cue.DurationMs, 80);
        if (k == steps) {
            EXPECT_NEAR(cue.Hz, WarningHz, 5) << "the warning, with the wall ahead";
            EXPECT_NEAR(cue.Pan, 0, 0.05);
            continue;
        }
        const int32_t across = now.FoodCell.Col - now.SnakeBody[1].Col;
        const int32_t up = now.SnakeBody[1].Row - now.FoodCell.Row;
        // The side and the rows, as a listener tells them.
        EXPECT_EQ(cue.Pan > 0.1, across > 0) << cue.Pan;
        EXPECT_EQ(cue.Pan < -0.1, across < 0) << cue.Pan;
        EXPECT_EQ(Semitones(cue.Hz, LevelHz) > 0.5, up > 0) << cue.Hz;
        EXPECT_EQ(Semitones(cue.Hz, LevelHz) < -0.5, up < 0) << cue.Hz;
        // And exactly as the game decided them.
        const SoundCue decided = StepCue(now);
        EXPECT_NEAR(cue.Pan, decided.Pan, 0.03);
        EXPECT_NEAR(Semitones(cue.Hz, decided.FrequencyHz), 0, 0.25);
        EXPECT_NEAR(cue.Peak, 0.5 * decided.Volume * std::max(std::cos((decided.Pan + 1) * M_PI / 4),
                                                            std::sin((decided.Pan + 1) * M_PI / 4)),
                    0.03);
        if (k > 1)
            gaps.push_back(heard[k - 1].Start - heard[k - 2].Start);
    }
    EXPECT_NEAR(Median(gaps), 0.3, 0.03) << "a cue every 300 ms";
    EXPECT_GT(heard.back().DurationMs, 300) << "the end's chime";
    // From a step's picture on the screen to its cue whole in the recording
    // (the cue's 60 ms, parec's 5 ms and both polls included).
    std::vector<double> delays;
    for (size_t k = 1; k < steps; ++k)
        if (shown[k] != Clock::time_point{})
            delays.push_back(std::chrono::duration<double, std::milli>(heardAt[k - 1] - shown[k]).count() -
                             heard[k - 1].DurationMs);
    std::cerr << "picture to cue start, measured through the recording: median " << Median(delays) << " ms over "
              << delays.size() << " steps\n";
}
