// TivaroSnake in a real window on a private X server, played as a player
// would: the start button clicked and the arrow keys pressed with xdotool,
// every picture of the board read back and matched pixel by pixel against
// the snake model and the game's own drawing.
#include "SnakePlay.h"
#include "FrontEnd.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace tivaro;
using namespace tivaro::window;

namespace {

const QString ScoreZero = SnakeCaption + QStringLiteral(" - [0]");
constexpr QRgb SkyBlue = qRgb(166, 202, 240);
constexpr QPoint Background{300, 40}; // bare sky blue, right of the buttons

// Seconds from the start to the game-over box of a snake that runs from
// column 8 to the wall: nine ticks of 300 ms, widely bounded.
constexpr double FirstGameMin = 2.0, FirstGameMax = 6.0;

bool AllOneColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != colour)
                return false;
    return true;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

class SnakeWindow : public FrontEndSuite {
protected:

    void SetUp() override
    {
        FrontEndSuite::SetUp();
        if (HasFatalFailure())
            return;
        App = StartProgram(TIVARO_SNAKE_PROGRAM, SnakeCaption);
        Board = std::make_unique<SnakeBoard>(*Server, *App);
    }

    void TearDown() override
    {
        Board.reset();
        FrontEndSuite::TearDown();
    }

    // Follows a game to its game-over box; the board must then show the
    // timeline's last state, and the caption the score.
    SnakeBoard::Watched PlayToTheEnd(Follower& follower, const std::function<void(const Follower&)>& each = {})
    {
        SnakeBoard::Watched watched = Board->Follow(follower, {}, each);
        EXPECT_EQ(watched.Fault, "");
        EXPECT_TRUE(watched.Box) << "no game-over box; the board stands at "
                                 << Describe(follower.Line().States[follower.Position()]);
        if (watched.Box) {
            EXPECT_TRUE(follower.Line().Ended) << "the game ended where the model goes on";
            EXPECT_EQ(Board->Caption(), ScoreZero);
            if (Win32) {
                EXPECT_EQ(ControlTexts(SnakeTitle), (std::vector<std::string>{"OK", "游戏结束。game over!"}));
            }
        }
        return watched;
    }

    // The box stays open and the board still, then Return closes it and the
    // board, uncovered, is as it was and stays so.
    void ExpectStillAcrossTheBox(const TopWindow& box, const QImage& last)
    {
        const QRect covered = box.Rect.translated(-Board->ScreenRect().topLeft());
        EXPECT_EQ(Board->StaysStill(last, 1200ms, covered), "") << "while the game-over box is open";
        EXPECT_TRUE(Server->Visible(box.Id)) << "the box closed by itself";
        Server->Key(box.Id, "Return");
        ASSERT_TRUE(WaitUntil([&] { return !Server->Visible(box.Id); })) << "Return did not close the box";
        QImage shown;
        EXPECT_TRUE(WaitUntil([&] { return (shown = Board->Shown()) == last; })) << "the board, uncovered";
        EXPECT_EQ(Board->StaysStill(last, 1200ms), "") << "after the box was closed";
        EXPECT_FALSE(Board->MessageBox()) << "another box";
        EXPECT_EQ(Board->Caption(), ScoreZero);
    }

    void SaveScreenshot() const
    {
        const char* dir = std::getenv("TIVARO_SCREENSHOT_DIR");
        if (!dir || !*dir)
            return;
        const QString path = QString::fromLocal8Bit(dir) + (Win32 ? QStringLiteral("/tivarosnake-win32.png") : QStringLiteral("/tivarosnake.png"));
        EXPECT_TRUE(Server->Grab(App->Rect()).save(path)) << path.toStdString();
    }

    std::unique_ptr<SnakeBoard> Board;
};

TEST_F(SnakeWindow, FirstGameRunsRightIntoTheWallThenNothingMoves)
{
    EXPECT_EQ(App->Rect(), QRect(ClientOrigin(), QSize(362, 420))) << "client area and place";
    EXPECT_EQ(Board->Caption(), SnakeCaption);
    // Nothing drawn yet: the window's background where the board will be.
    EXPECT_TRUE(WaitUntil([&] { return AllOneColour(Board->Shown(), SkyBlue); }));

    const QImage before = Board->Shown();
    const auto clicked = Clock::now();
    Board->ClickStart();
    const SnakeBoard::Started started = Board->WaitForStart(before);
    const SnakeGame& start = started.Start;
    EXPECT_NE(start.FoodCell.Row, 9) << "the first food of a run lies off the row the snake runs along";

    Follower follower({PlaySnake(start, KeepRight, Board->Pixels())});
    follower.See(started.First);
    ASSERT_TRUE(follower.Line().Ended && !follower.Line().Ate);
    ASSERT_EQ(follower.Line().States.size(), 9u) << "head from column 8 to 16";
    // An arrow with Alt held is a system key: the snake keeps going right.
    Server->Key(App->Window(), "alt+Up");
    const SnakeBoard::Watched end = PlayToTheEnd(follower);
    ASSERT_TRUE(end.Box);

    const double seconds = Seconds(end.BoxSeen - clicked);
    EXPECT_GE(seconds, FirstGameMin);
    EXPECT_LE(seconds, FirstGameMax);
    // The start and a few ticks seen, each exactly as drawn; the end where
    // the head reached column 16.
    EXPECT_EQ(follower.Seen().front(), 0u) << "the start snake was never shown";
    EXPECT_GE(follower.Seen().size(), 5u);
    EXPECT_TRUE(follower.AtEnd()) << Describe(follower.Line().States[follower.Position()]);
    ExpectStillAcrossTheBox(*end.Box, follower.Line().Pictures.back());
}

TEST_F(SnakeWindow, UpTurnsTheSnakeThenANewGameStartsAfresh)
{
    const QImage before = Board->Shown();
    Board->ClickStart();
    std::optional<SnakeBoard::Started> started;
    started.emplace(Board->WaitForStart(before));
    // Going up, the snake must meet nothing but the wall: the start button
    // again (a running game is simply replaced) until the food lies below.
    for (int again = 0; again < 40 && started->Start.FoodCell.Row < 9; ++again) {
        const QImage shown = Board->Shown();
        Board->ClickStart();
        started.emplace(Board->WaitForStart(shown));
    }
    const SnakeGame& start = started->Start;
    ASSERT_GT(start.FoodCell.Row, 9) << Describe(start);

    // Up is pressed as soon as the start is seen; it turns the snake at
    // the next tick, or a later one on a busy machine.
    std::vector<Timeline> turns;
    for (int32_t column = 8; column <= SnakeGame::Side; ++column) {
        turns.push_back(PlaySnake(
            start, [=](const SnakeGame& g) { return g.SnakeBody[1].Col < column ? HeadRight : HeadUp; },
            Board->Pixels()));
        ASSERT_TRUE(turns.back().Ended && !turns.back().Ate) << Describe(start);
    }
    Follower follower(std::move(turns));
    follower.See(started->First);
    Server->Key(App->Window(), "Up");
    bool saved = false;
    const SnakeBoard::Watched end = PlayToTheEnd(follower, [&](const Follower& f) {
        // Mid-game, the snake standing upright.
        const SnakeGame& now = f.Line().States[f.Position()];
        if (!saved && now.SnakeBody[3].Col == now.SnakeBody[1].Col) {
            SaveScreenshot();
            saved = true;
        }
    });
    ASSERT_TRUE(end.Box);
    EXPECT_TRUE(follower.AtEnd());
    const SnakeGame& last = follower.Line().States.back();
    EXPECT_EQ(last.SnakeBody[1].Row, 1) << "up to the wall: " << Describe(last);
    EXPECT_EQ(last.SnakeBody[3].Col, last.SnakeBody[1].Col) << Describe(last);
    std::cerr << "Up turned the snake at column " << last.SnakeBody[1].Col << "\n";

    // Closed, a new game: the start snake again, the timer running again.
    const QImage ended = follower.Line().Pictures.back();
    ExpectStillAcrossTheBox(*end.Box, ended);
    Board->ClickStart();
    const SnakeBoard::Started again = Board->WaitForStart(ended);
    EXPECT_NE(again.Start.FoodCell.Col, 8) << "the last game ended heading up: its food keeps off column 8";
    // Its food may now lie in row 9, ahead of the snake: follow it until
    // it would eat.
    Follower next({PlaySnake(again.Start, KeepRight, Board->Pixels())});
    next.See(again.First);
    const size_t goal = std::min<size_t>(3, next.Line().States.size() - 1);
    const SnakeBoard::Watched moving =
        Board->Follow(next, [goal](const Follower& f) { return f.Position() >= goal; });
    EXPECT_EQ(moving.Fault, "");
    EXPECT_EQ(next.Position(), goal) << Describe(again.Start);
}

TEST_F(SnakeWindow, TheBoardTakesNoMouseInput)
{
    // Before the first game: no drawing, no message, no other pointer.
    const QPoint middle = Board->OnScreen({8, 8});
    Server->MoveTo({5, 5});
    const CursorImage root = Server->Cursor();
    Server->MoveTo(App->ToScreen(Background));
    ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() != root; }));
    const CursorImage arrow = Server->Cursor();
    for (const int button : {1, 3, 2})
        Server->Click(middle, button);
    Server->DoubleClick(middle);
    EXPECT_EQ(Server->Cursor(), arrow) << "over the board";
    EXPECT_EQ(Board->StaysStill(Board->Shown(), 500ms), "");
    EXPECT_TRUE(AllOneColour(Board->Shown(), SkyBlue));
    EXPECT_FALSE(Board->MessageBox());
    EXPECT_EQ(Board->Caption(), SnakeCaption);

    // In a game: clicks on the head, the food and an empty cell change
    // neither the game's course nor its pace.
    const QImage before = Board->Shown();
    const auto clicked = Clock::now();
    Board->ClickStart();
    const SnakeBoard::Started started = Board->WaitForStart(before);
    Follower follower({PlaySnake(started.Start, KeepRight, Board->Pixels())});
    follower.See(started.First);
    size_t lastClick = 0;
    const SnakeBoard::Watched end = PlayToTheEnd(follower, [&](const Follower& f) {
        const size_t at = f.Position();
        if (at < 2 || at > 6 || at == lastClick)
            return;
        lastClick = at;
        const SnakeGame& now = f.Line().States[at];
        const CellPos targets[] = {now.SnakeBody[1], now.FoodCell, {1, 16}};
        Server->Click(Board->OnScreen(targets[at % 3]), at % 2 == 0 ? 1 : 3);
        EXPECT_EQ(Server->Cursor(), arrow);
    });
    ASSERT_TRUE(end.Box);
    EXPECT_TRUE(follower.AtEnd());
    const double seconds = Seconds(end.BoxSeen - clicked);
    EXPECT_GE(seconds, FirstGameMin);
    EXPECT_LE(seconds, FirstGameMax);

    // After the end, with the box closed.
    const QImage last = follower.Line().Pictures.back();
    ExpectStillAcrossTheBox(*end.Box, last);
    Server->Click(Board->OnScreen(follower.Line().States.back().SnakeBody[1]));
    Server->DoubleClick(Board->OnScreen({4, 4}));
    EXPECT_EQ(Board->StaysStill(last, 1000ms), "");
    EXPECT_FALSE(Board->MessageBox());
    EXPECT_EQ(Board->Caption(), ScoreZero);
}

// P pauses: the caption says so and the board stays still; the Pause key
// resumes, a whole tick later, and the game goes on along the same course.
TEST_F(SnakeWindow, PPausesAndThePauseKeyResumes)
{
    const QImage before = Board->Shown();
    Board->ClickStart();
    const SnakeBoard::Started started = Board->WaitForStart(before);
    Follower follower({PlaySnake(started.Start, KeepRight, Board->Pixels())});
    follower.See(started.First);
    ASSERT_GE(follower.Line().States.size(), 6u) << Describe(started.Start);

    const SnakeBoard::Watched first = Board->Follow(follower, [](const Follower& f) { return f.Position() >= 1; });
    ASSERT_EQ(first.Fault, "");
    ASSERT_FALSE(first.Box);
    Server->Key(App->Window(), "p");
    const QString paused = ScoreZero + QStringLiteral(" 暂停");
    ASSERT_TRUE(WaitUntil([&] { return Board->Caption() == paused; })) << Board->Caption().toStdString();
    const QImage held = Board->Shown();
    ASSERT_TRUE(follower.See(held));
    const size_t at = follower.Position();
    EXPECT_EQ(Board->StaysStill(held, 1200ms), "") << "while paused";

    Server->Key(App->Window(), "Pause");
    const auto resumed = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Board->Caption() == ScoreZero; })) << Board->Caption().toStdString();
    // The next step comes no sooner than a whole tick after the key.
    const auto early = std::chrono::duration_cast<std::chrono::milliseconds>(resumed + 250ms - Clock::now());
    if (early > 0ms) {
        EXPECT_EQ(Board->StaysStill(held, early), "") << "a step came early";
    }
    const SnakeBoard::Watched end = PlayToTheEnd(follower);
    ASSERT_TRUE(end.Box);
    EXPECT_TRUE(follower.AtEnd());
    EXPECT_EQ(follower.Seen().back(), follower.Line().States.size() - 1);
    EXPECT_GT(follower.Line().States.size() - 1, at);
}
