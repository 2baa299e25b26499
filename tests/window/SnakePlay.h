#pragma once
// The snake board as the player sees it: the food read from the screen, the
// game played ahead on the model, every picture of it drawn with the game's
// own drawing, and the pictures on the screen followed along those.
#include "Programs.h"
#include "XSession.h"
#include "snake/SnakeGame.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::window {

// At a device pixel ratio of 1; a scaled window multiplies all of these.
inline constexpr QPoint SnakeBoardOrigin{16, 72};
inline constexpr QSize SnakeBoardPixels{336, 336};
inline constexpr QPoint SnakeStartButton{168 + 11, 16 + 11};

// The model in a given state (head first). It never eats here, so it needs
// no real random source.
SnakeGame SnakeAt(const std::vector<CellPos>& body, CellPos food, int32_t direction = HeadRight);
// A game's start: (8, 9), (7, 9), (6, 9) heading right.
SnakeGame StartSnake(CellPos food);

QRect SnakeCellPixels(CellPos cell, QSize pixels);
// The one cell whose middle shows the food's yellow; none unless exactly one.
std::optional<CellPos> ReadFood(const QImage& picture);
QImage RenderSnake(const SnakeGame& game, QSize pixels);
std::string Describe(const SnakeGame& game); // cells and food, for messages

// A game as the model plays it from a state, heading(state) set before each
// step, up to the step that fails. A step that eats is not taken (its new
// food is random): the timeline stops before it with Ate set.
struct Timeline {
    std::vector<SnakeGame> States; // States[0]: where it starts
    std::vector<QImage> Pictures;
    bool Ended = false;
    bool Ate = false;
};
Timeline PlaySnake(const SnakeGame& start, const std::function<int32_t(const SnakeGame&)>& heading, QSize pixels);
inline int32_t KeepRight(const SnakeGame&) { return HeadRight; }

// Pictures from the screen matched against the timelines the game may take:
// each must be one of a timeline's pictures, at or after the last one seen
// there. Timelines that a picture rules out drop away.
class Follower {
public:
    explicit Follower(std::vector<Timeline> lines);
    // False, and nothing changes, when no remaining timeline has it.
    bool See(const QImage& picture);
    // Where the board stands on the first remaining timeline.
    size_t Position() const;
    const Timeline& Line() const;
    const std::vector<Timeline>& Remaining() const { return Lines; }
    // Positions seen, in order, without repeats.
    const std::vector<size_t>& Seen() const { return SeenPositions; }
    bool AtEnd() const { return Position() + 1 == Line().States.size(); }

private:
    std::vector<Timeline> Lines;
    std::vector<size_t> Positions;
    std::vector<size_t> SeenPositions;
};

// The snake window's board on the screen.
class SnakeBoard {
public:
    SnakeBoard(XServer& server, Program& app, int scale = 1) : Server(server), App(app), Scale(scale) {}

    QSize Pixels() const { return SnakeBoardPixels * Scale; }
    QRect ScreenRect() const { return {App.ToScreen(SnakeBoardOrigin * Scale), Pixels()}; }
    QImage Shown() const { return Server.Grab(ScreenRect()); }
    QPoint OnScreen(CellPos cell) const { return ScreenRect().topLeft() + SnakeCellPixels(cell, Pixels()).center(); }
    QString Caption() const { return Server.WindowName(App.Window()); }
    void ClickStart() { Server.Click(App.ToScreen(SnakeStartButton * Scale)); }
    // The game-over box: another ordinary window with the application's title.
    std::optional<TopWindow> MessageBox() const;

    struct Started {
        SnakeGame Start; // with the food read from the screen
        QImage First;    // the picture that showed it
    };
    // After the start button: waits for a picture that differs from
    // `before` and is one of the first `within` pictures of the game going
    // right from the start snake.
    Started WaitForStart(const QImage& before, size_t within = 3,
                         std::chrono::milliseconds timeout = PatientTimeout);

    struct Watched {
        std::optional<TopWindow> Box; // when the game-over box appeared
        Clock::time_point BoxSeen{};
        std::string Fault; // a picture that no timeline explains
    };
    // Follows the board until the game-over box shows, `until` holds, a
    // picture stays unexplained, or the timeout passes. `each` runs after
    // every explained picture (to press keys, click...).
    Watched Follow(Follower& follower, const std::function<bool(const Follower&)>& until = {},
                   const std::function<void(const Follower&)>& each = {},
                   std::chrono::milliseconds timeout = PatientTimeout);

    // Checks for `duration` that the board shows `expected` outside `covered`
    // (board pixels: a message box over it). Empty when it did.
    std::string StaysStill(const QImage& expected, std::chrono::milliseconds duration, QRect covered = {});

    // Into the working folder, named in the test's output.
    static void SaveForInspection(const QImage& image, const std::string& name);

private:
    XServer& Server;
    Program& App;
    int Scale;
};

} // namespace tivaro::window
