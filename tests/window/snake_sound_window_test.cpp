// TivaroSnake heard through a real sound server: PulseAudio with a null sink,
// its monitor recorded with parec while the game runs on Xvfb (the Windows
// program through Wine's audio driver). The cues must place the food the
// screen shows, and a player who only listens must be able to eat.
#include "FrontEnd.h"
#include "SnakePlay.h"
#include "SoundServer.h"
#include "snake/SnakeSound.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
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

class SnakeSoundWindow : public FrontEndSuite {
protected:
    static void SetUpTestSuite()
    {
        StartSuite();
        try {
            Sound = std::make_unique<SoundServer>();
        } catch (const std::exception& e) {
            SoundError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        Sound.reset();
        FrontEndSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        FrontEndSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Sound) << SoundError;
        ProgramOptions options;
#if defined(TIVARO_WIN32_FRONT_END)
        options.Env = Prefix->Environment();
        options.Wrapper = {"wine"};
#endif
        for (const auto& [name, value] : Sound->ClientEnv())
            options.Env[name] = value;
        WithoutQtsOwnLeak(options);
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
        FrontEndSuite::TearDown();
    }

    // Qt 6.8's platform services leave a D-Bus watcher of their own behind
    // when a program quits soon after it started, which the leak checker of
    // a sanitized build takes for the game's: these tests quit the game.
    static void WithoutQtsOwnLeak([[maybe_unused]] ProgramOptions& options)
    {
#if defined(__SANITIZE_ADDRESS__) && QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        options.Env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
#endif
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

namespace {

// A player who cannot see: every key comes from the cues heard. It knows
// the game's rules and start, and remembers its own path from its keys and
// the steps it hears; where the food lies it learns only from the sound.
class ListeningPlayer {
public:
    struct Cell {
        int32_t Col, Row;
        bool operator==(const Cell&) const = default;
    };

    void NewGame()
    {
        Heading = HeadRight;
        Body = {{8, 9}, {7, 9}, {6, 9}};
        Tail = {};
        Eaten = 0;
        Ended = false;
        Across = Up = 0;
        Hungry = 0;
    }

    // The arrow key to press after this cue, if any.
    std::optional<std::string> Hear(const HeardCue& cue)
    {
        if (cue.DurationMs > 250) {
            Ended = true;
            return std::nullopt;
        }
        if (cue.DurationMs > 90) { // the meal's chime, after the step's cue
            ++Eaten;
            Body.push_back(Tail);
            Hungry = 0;
            return std::nullopt;
        }
        Step();
        if (cue.Hz >= 250) {
            // |pan| = 0.25 + 0.05 columns; one semitone more than the rows.
            const double pan = std::abs(cue.Pan);
            Across = pan < 0.1 ? 0 : (cue.Pan > 0 ? 1 : -1) * std::max(1, int32_t(std::lround((pan - 0.25) / 0.05)));
            const double semitones = Semitones(cue.Hz, LevelHz);
            Up = std::abs(semitones) < 0.5
                     ? 0
                     : (semitones > 0 ? 1 : -1) * std::max(1, int32_t(std::lround(std::abs(semitones))) - 1);
        }
        // A warning leaves the food where the last cue put it.
        const int32_t next = Choose(cue.Hz < 250);
        if (next == Heading)
            return std::nullopt;
        Heading = next;
        static const char* const names[] = {"", "Left", "Up", "Right", "Down"};
        return names[next];
    }

    int Eaten = 0;
    bool Ended = false;

private:
    static Cell Ahead(Cell c, int32_t heading)
    {
        switch (heading) {
        case HeadLeft: return {c.Col - 1, c.Row};
        case HeadUp: return {c.Col, c.Row - 1};
        case HeadRight: return {c.Col + 1, c.Row};
        default: return {c.Col, c.Row + 1};
        }
    }
    // The cell the tail has just left counts too: a meal's chime comes
    // after the step's cue, and then the tail has not moved.
    bool Free(Cell c) const
    {
        return c.Col >= 1 && c.Col <= 16 && c.Row >= 1 && c.Row <= 16 && !(c == Tail) &&
               std::find(Body.begin(), Body.end(), c) == Body.end();
    }
    // Cells reachable from c around the body, up to what the snake needs.
    int Room(Cell from) const
    {
        std::vector<Cell> seen{from}, todo{from};
        while (!todo.empty() && seen.size() < Body.size() + 4) {
            const Cell c = todo.back();
            todo.pop_back();
            for (int32_t h = HeadLeft; h <= HeadDown; ++h) {
                const Cell n = Ahead(c, h);
                if (Free(n) && std::find(seen.begin(), seen.end(), n) == seen.end()) {
                    seen.push_back(n);
                    todo.push_back(n);
                }
            }
        }
        return int(seen.size());
    }
    void Step()
    {
        ++Hungry;
        const Cell head = Ahead(Body.front(), Heading);
        Body.insert(Body.begin(), head);
        Tail = Body.back();
        Body.pop_back();
        switch (Heading) {
        case HeadLeft: ++Across; break;
        case HeadRight: --Across; break;
        case HeadUp: --Up; break;
        default: ++Up; break;
        }
    }
    int32_t Choose(bool warned) const
    {
        const int32_t opposite = (Heading + 1) % 4 + 1;
        int32_t best = Heading;
        int bestScore = -1000;
        for (int32_t h = HeadLeft; h <= HeadDown; ++h) {
            if (h == opposite)
                continue;
            const Cell next = Ahead(Body.front(), h);
            if (!Free(next) || (warned && h == Heading))
                continue;
            const bool closer = (h == HeadRight && Across > 0) || (h == HeadLeft && Across < 0) ||
                                (h == HeadUp && Up > 0) || (h == HeadDown && Up < 0);
            // With the food straight behind, no turn is closer, but going on
            // only leads away from it: a turn comes first.
            const bool behind = (Heading == HeadRight && Across < 0 && Up == 0) ||
                                (Heading == HeadLeft && Across > 0 && Up == 0) ||
                                (Heading == HeadUp && Up < 0 && Across == 0) ||
                                (Heading == HeadDown && Up > 0 && Across == 0);
            // Room to turn around in, unless a long hunt says the snake
            // circles its own tail with the food in a pocket of its body.
            const int room = Hungry > 64 ? 100 : Room(next);
            const int score = (room >= int(Body.size()) + 2 ? 100 : room) + (closer ? 10 : 0) +
                              (h == Heading ? (behind ? -1 : 1) : 0);
            if (score > bestScore) {
                bestScore = score;
                best = h;
            }
        }
        return best;
    }

    int32_t Heading = HeadRight;
    std::vector<Cell> Body;
    Cell Tail{}; // left by the last step, and taken back by a meal
    int32_t Across = 0, Up = 0; // the food from the head, as last heard
    int Hungry = 0;             // steps since the last meal
};

} // namespace

// Three games at the normal pace, each key decided from the recording alone:
// at least ten meals in each.
TEST_F(SnakeSoundWindow, AListeningPlayerEatsTenTimesInEachOfThreeGames)
{
    constexpr int Meals = 10;
    Server->Key(App->Window(), "s");
    ListeningPlayer player;
    for (int game = 1; game <= 3; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        Server->Key(App->Window(), "F2");
        player.NewGame();
        const auto start = Clock::now();
        int cues = 0;
        std::deque<std::string> last; // what it heard and did, for a failure's message
        while (player.Eaten < Meals && !player.Ended && Clock::now() - start < 120s) {
            for (const HeardCue& cue : Listen()) {
                ++cues;
                const std::optional<std::string> key = player.Hear(cue);
                if (key)
                    Server->Key(App->Window(), *key);
                std::ostringstream line;
                line << cue.DurationMs << " ms, pan " << cue.Pan << ", " << cue.Hz << " Hz" << (key ? ": " + *key : "");
                last.push_back(line.str());
                if (last.size() > 40)
                    last.pop_front();
            }
            std::this_thread::sleep_for(2ms);
        }
        // Held while the score is read; the next game starts unpaused.
        Server->Key(App->Window(), "p");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::cerr << "game " << game << ": " << player.Eaten << " meals" << (player.Ended ? ", then the end" : "")
                  << ", " << cues << " cues in " << seconds << " s\n";
        EXPECT_GE(player.Eaten, Meals);
        EXPECT_FALSE(player.Ended);
        if (player.Eaten < Meals || player.Ended)
            for (const std::string& line : last)
                std::cerr << "  heard " << line << "\n";
        const QString caption = Board->Caption();
        EXPECT_TRUE(caption.startsWith(SnakeCaption + " - [")) << caption.toStdString();
        EXPECT_GE(caption.mid(SnakeCaption.size() + 4).section(']', 0, 0).toInt(), Meals) << caption.toStdString();
        if (player.Ended)
            break;
        std::this_thread::sleep_for(500ms);
        Listen(); // what was still on its way
    }
}

#if !defined(TIVARO_WIN32_FRONT_END)

namespace {

bool Maps(const std::string& pid, const std::string& library)
{
    std::ifstream maps("/proc/" + pid + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

} // namespace

// The sound library is loaded only when S first asks for sound; with no
// server to play to, the game runs on silent, says so once, and quits.
TEST_F(SnakeSoundWindow, TheSoundLibraryWaitsForSAndNoServerMeansOneLineAndSilence)
{
    const CommandResult pid = Server->Xdotool({"getwindowpid", std::to_string(App->Window())});
    ASSERT_EQ(pid.ExitCode, 0);
    const std::string id = QString::fromStdString(pid.Output).trimmed().toStdString();
    Server->Key(App->Window(), "F2");
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(Maps(id, "libpulse")) << "before S";
    Server->Key(App->Window(), "s");
    EXPECT_TRUE(WaitUntil([&] { return Maps(id, "libpulse-simple"); })) << "after S";
    std::this_thread::sleep_for(700ms); // a few cues
    Server->RequestClose(App->Window());
    EXPECT_EQ(App->WaitForExit(5s), std::optional<int>(0)) << "it quits cleanly, its sound thread too";

    App.reset();
    std::this_thread::sleep_for(200ms);
    Listen(); // the first program's cues
    ProgramOptions options;
    options.Env = Sound->ClientEnv();
    options.Env["PULSE_SERVER"] = "unix:" + (Server->Folder() / "no-such-server").string();
    WithoutQtsOwnLeak(options);
    App = std::make_unique<Program>(*Server, TIVARO_SNAKE_PROGRAM, SnakeCaption, options);
    SnakeBoard board(*Server, *App);
    Server->Key(App->Window(), "s");
    const QImage before = board.Shown();
    board.ClickStart();
    const SnakeBoard::Started started = board.WaitForStart(before);
    Follower follower({PlaySnake(started.Start, KeepRight, board.Pixels())});
    follower.See(started.First);
    const SnakeBoard::Watched moving = board.Follow(follower, [](const Follower& f) { return f.Position() >= 4; });
    EXPECT_EQ(moving.Fault, "");
    EXPECT_GE(follower.Position(), 4u) << "the game goes on at its pace";
    Server->RequestClose(App->Window());
    EXPECT_EQ(App->WaitForExit(5s), std::optional<int>(0)) << "it quits";
    const std::string log = App->Log();
    size_t lines = 0;
    for (size_t at = log.find("no sound"); at != std::string::npos; at = log.find("no sound", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_TRUE(Listen().empty()) << "nothing reached our server";
}

#endif
