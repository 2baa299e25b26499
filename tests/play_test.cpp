// The handlers' steps without any toolkit: what the play layer asks a window
// to show, and in which order.
#include "BoardPictures.h"
#include "PublisherSettings.h"
#include "RecordingView.h"
#include "boxes/BoxesPlay.h"
#include "programs/Descriptions.h"
#include "shell/Texts.h"
#include "snake/SnakeDrawing.h"
#include "snake/SnakePlay.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tivaro;
using namespace tivaro::testing;
using Calls = std::vector<std::string>;

namespace {

// The window for either game, with the play layer connected to a recording view. Creation is
// already done and its calls are dropped, so a test's list starts with its own first action.
template <class Play>
struct Window {
    explicit Window(PixelSize board, bool companionPresent = false)
        : View(board),
          Game(View, std::is_same_v<Play, BoxesPlay> ? BoxesWindow() : SnakeWindow(),
               std::make_unique<ScriptedRandom>(), [companionPresent] { return companionPresent; })
    {
        Game.FormCreate();
        View.Calls.clear();
    }
    // View must stay declared before Game. Members are built in declaration order and destroyed in
    // reverse, so the view exists before the play layer receives it and outlives it.
    RecordingView View;
    Play Game;
};

struct Boxes : Window<BoxesPlay> {
    Boxes() : Window({210, 336}) {}
    // The middle of a 21-pixel cell, counted from 1: index 1 gives 10 and index 16 gives 325.
    // Columns and rows share it because cells are square.
    static int32_t Centre(int32_t index) { return (index - 1) * 21 + 10; }
    // Writes the blocks straight into the game, without a deal, and forgets the call that drew
    // them. What follows is then only the work of the press under test.
    void Show(const std::vector<std::string>& picture)
    {
        SetBoard(Game.Game, picture);
        Game.DrawBlockBoard();
        View.Calls.clear();
    }
    void Press(CellPos cell, MouseButton button = MouseButton::Left)
    {
        Game.MainImageMouseDown(button, Centre(cell.Col), Centre(cell.Row));
    }
};

struct Snake : Window<SnakePlay> {
    Snake() : Window({336, 336}) {}
};

} // namespace

TEST(ShellPlay, CreationSetsThePauseThenTheGameThenTheHintThenDecidesTheButtonOnce)
{
    RecordingView view({336, 336});
    int checks = 0;
    // The comma expression counts each question before answering that the companion is present, so
    // checks tells how often it was asked.
    SnakePlay snake(view, SnakeWindow(), nullptr, [&] { return ++checks, true; });
    snake.FormCreate();
    // The order is part of the check, and the button is hidden last because the companion is
    // present.
    EXPECT_EQ(view.Calls, (Calls{"pause 30000", "key hook", "hint", "hide kestrova"}));
    EXPECT_EQ(snake.BaseCaption, "TivaroSnake 1.0");

    // With no companion the button stays visible, the other branch of the decision made at
    // creation.
    Window<BoxesPlay> boxes({210, 336}, false);
    EXPECT_TRUE(boxes.View.KestrovaVisible);
    boxes.Game.EasyItemClick();
    boxes.Game.LogoImageClick();
    EXPECT_EQ(checks, 1);
}

TEST(ShellPlay, TheStartButtonOpensTheMenuInBoxesAndStartsAGameInSnake)
{
    Boxes boxes;
    boxes.Game.StarSBClick();
    EXPECT_EQ(boxes.View.Calls, Calls{"menu"});

    Snake snake;
    snake.Game.StarSBClick();
    // The first start shows the whole board, describes it and only then starts the timer.
    EXPECT_EQ(snake.View.Calls, (Calls{"hide memo", "present", "describe", "timer on"}));
}

TEST(ShellPlay, EachColourItemDealsItsOwnCountAndTakesTheCheck)
{
    Boxes boxes;
    // Five is the count before any item has been chosen.
    EXPECT_EQ(boxes.Game.ChosenColourCount(), 5);
    for (int32_t count : ColourCounts) {
        boxes.View.Calls.clear();
        boxes.Game.X3Click(count);
        // The menu's check moves before the deal is shown, and each choice deals at once.
        EXPECT_EQ(boxes.View.Calls, (Calls{"check " + std::to_string(count), "hide memo", "present", "describe"}));
        EXPECT_EQ(boxes.Game.Game.ColourCount, count);
        EXPECT_EQ(boxes.Game.ChosenColourCount(), count);
        // "开始游戏" deals the count last chosen.
        boxes.Game.EasyItemClick();
        EXPECT_EQ(boxes.Game.Game.ColourCount, count);
    }
    // Not a count of the menu: a caller's mistake, not a one-colour board.
    for (int32_t wrong : {0, 1, 10, -5}) {
        boxes.View.Calls.clear();
        boxes.Game.X3Click(wrong);
        EXPECT_TRUE(boxes.View.Calls.empty()) << wrong;
        // A refused count leaves the choice as it was, which is the 9 chosen last in the loop
        // above.
        EXPECT_EQ(boxes.Game.ChosenColourCount(), 9);
    }
}

TEST(ShellPlay, TheLinksOpenTheHomePageAndBothDownloadPages)
{
    RecordingView view({210, 336});
    // The script decides the page: draws of 4 and 0 open page A, and 5 and 9 open page B. The logo
    // click must not take a draw, or the first download click would get the 5 and open page B.
    BoxesPlay boxes(view, BoxesWindow(), std::make_unique<ScriptedRandom>(std::vector<int32_t>{4, 5, 0, 9}),
                    [] { return false; });
    boxes.LogoImageClick();
    for (int i = 0; i < 4; ++i)
        boxes.KestrovaSBClick();
    EXPECT_EQ(view.Opened, (std::vector<std::string>{HomePageAddress, DownloadPageA, DownloadPageB, DownloadPageA,
                                                     DownloadPageB}));
}

TEST(BoxesPlay, APressShowsTheBoardAndTheCursorBeforeTheEndMessage)
{
    struct Case {
        std::vector<std::string> Board;
        CellPos Pressed;
        std::string Message;
    };
    // A win, a loss and a game that goes on. In the last case the yellow pair falls to (1,16)
    // under the mouse, so the pointer becomes a hand there. At an end it turns to an arrow.
    for (const Case& c : {Case{{"11"}, {1, 16}, std::string(texts::Won)},
                          Case{{"3", "11", "23"}, {1, 15}, std::string(texts::Lost)},
                          Case{{"112", "332"}, {1, 16}, ""}}) {
        Boxes boxes;
        boxes.Show(c.Board);
        boxes.Press(c.Pressed);
        // These calls come first in all three cases. The message must be last, so that the player
        // sees the final board and pointer when it appears.
        Calls expected{"present", "describe"};
        if (c.Message.empty()) {
            expected.push_back("hand");
        } else {
            expected.push_back("arrow");
            expected.push_back("message");
        }
        EXPECT_EQ(boxes.View.Calls, expected) << c.Board.back();
        EXPECT_EQ(boxes.View.Messages, c.Message.empty() ? Calls{} : Calls{c.Message});
    }
}

// A screen reader hears the board's description again only when its words
// change, or at a deal, where the same words still answer the player.
TEST(BoxesPlay, TheBoardIsDescribedAgainAtANewCountOrANewDealOnly)
{
    Boxes boxes;
    boxes.Show({"12", "33"});
    boxes.Press({1, 15}); // a lone block: nothing removed
    // The press still presents the board, but the block count is unchanged and so nothing is
    // described.
    EXPECT_EQ(boxes.View.Calls, (Calls{"present", "arrow"}));
    boxes.View.Calls.clear();
    boxes.Game.EasyItemClick();
    boxes.Game.EasyItemClick();
    // Both deals have the same colour and block counts, yet each one is described.
    EXPECT_EQ(std::count(boxes.View.Calls.begin(), boxes.View.Calls.end(), "describe"), 2);
}

TEST(BoxesPlay, TheExtraButtonsAndAnEndedGameDoNothing)
{
    Boxes boxes;
    boxes.Show({"11", "23"});
    // The pair at (1,15) could be removed, so it is the button alone that makes this press do
    // nothing.
    boxes.Press({1, 15}, MouseButton::Other);
    EXPECT_EQ(boxes.View.Calls, Calls{});
    for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        // The pair is gone after each press, so every button needs the board set up again.
        boxes.Show({"11", "23"});
        boxes.Press({1, 15}, button);
        EXPECT_EQ(Picture(boxes.Game.Game, 2), (Calls{"..........", "23........"}));
    }
    boxes.Show({"12"}); // lost: no group left
    boxes.Press({1, 16});
    // On an ended board moving the mouse doesn't even set the pointer's shape.
    boxes.Game.MainImageMouseMove(Boxes::Centre(1), Boxes::Centre(16));
    EXPECT_EQ(boxes.View.Calls, Calls{});
}

TEST(SnakePlay, AFatalTickDrawsAndCaptionsThenStopsTheTimerThenShowsTheMessage)
{
    Snake snake;
    snake.Game.EasyItemClick();
    SnakeGame& game = snake.Game.Game;
    // The head is put in the last column. A new game heads right, so the next step would enter
    // column 17 and ends the game.
    game.SnakeBody[1] = {16, 9};
    game.SnakeBody[2] = {15, 9};
    game.SnakeBody[3] = {14, 9};
    // Moves the food away from the snake's new cells, wherever the deal had put it.
    game.FoodCell = {1, 1};
    snake.View.Calls.clear();
    snake.Game.Timer1Timer();
    // The timer goes off before the message, so no further tick can arrive while the message is
    // up.
    EXPECT_EQ(snake.View.Calls, (Calls{"present cells", "caption", "timer off", "message"}));
    EXPECT_EQ(snake.View.Caption, "TivaroSnake 1.0 - [0]");
    EXPECT_EQ(snake.View.Messages, Calls{std::string(texts::GameOver)});
}

TEST(SnakePlay, AStartMidGameLeavesTheRunningTimerAlone)
{
    Snake snake;
    snake.Game.EasyItemClick();
    snake.Game.Timer1Timer();
    snake.View.Calls.clear();
    snake.Game.EasyItemClick();
    // Compared with a first start there is no "timer on" and no "describe", and only cells are
    // presented instead of the whole board.
    EXPECT_EQ(snake.View.Calls, (Calls{"hide memo", "present cells"}));
    EXPECT_TRUE(snake.View.TimerOn);
}

TEST(SnakePlay, ATickPaintsAndShowsOnlyTheCellsThatChangedYetTheWholeBoardIsRight)
{
    Snake snake;
    snake.Game.EasyItemClick();
    for (int tick = 0; tick < 5; ++tick) {
        snake.Game.Timer1Timer();
        // A plain step: the new head, the old head now the neck, the old
        // tail gone and the new tail.
        ASSERT_EQ(snake.View.LastPresented.size(), 4u) << "tick " << tick;
        for (const PixelRect& r : snake.View.LastPresented)
            EXPECT_EQ(PixelSize(r.Right - r.Left, r.Bottom - r.Top), PixelSize(21, 21));
        // A zeroed buffer of the board's size, at four bytes a pixel. The reference is drawn
        // afresh at each tick, so a cell the play layer failed to repaint shows up as a
        // difference.
        std::vector<uint32_t> whole(336 * 336);
        Canvas canvas({reinterpret_cast<uint8_t*>(whole.data()), 336 * 4, 336, 336});
        DrawSnakeBoard(canvas, snake.Game.Game);
        EXPECT_EQ(snake.View.Pixels, whole) << "tick " << tick;
    }
}

TEST(SnakePlay, OnlyKeyDownsOfTheArrowsTurn)
{
    Snake snake;
    SnakeGame& game = snake.Game.Game;
    struct Case {
        uint32_t Message, Key;
        int32_t Heading;
    };
    // The keys are virtual-key codes: 0x26 is Up and 0x25 is Left. A system key-down is what an
    // arrow sends with Alt held, and it must not turn the snake.
    for (const Case& c : {Case{WmKeyDown, 0x26, HeadUp}, Case{WmSysKeyDown, 0x26, HeadRight},
                          Case{0x101 /* key-up */, 0x26, HeadRight}, Case{WmKeyDown, 0x41 /* A */, HeadRight},
                          Case{WmKeyDown, 0x25, HeadRight} /* the opposite */}) {
        // Reset for each case, since the first one leaves the snake heading up.
        game.Direction = HeadRight;
        snake.Game.AppMessage(c.Message, c.Key);
        EXPECT_EQ(game.Direction, c.Heading) << std::hex << c.Message << " " << c.Key;
    }
}

TEST(SnakePlay, PAndThePauseKeyHoldTheGameAndResumeItWithAFreshTimer)
{
    Snake snake;
    EXPECT_FALSE(snake.Game.KeyDown({vk::P})) << "no game yet";
    snake.Game.EasyItemClick();
    snake.Game.Timer1Timer();
    for (const uint32_t key : {vk::P, vk::Pause}) {
        SCOPED_TRACE(key);
        // Cleared once for each key, so the list below grows from the pause's two calls to four
        // with the resume.
        snake.View.Calls.clear();
        snake.View.Heard.clear();
        EXPECT_TRUE(snake.Game.KeyDown({key}));
        EXPECT_TRUE(snake.Game.Paused());
        EXPECT_EQ(snake.View.Calls, (Calls{"timer off", "caption"}));
        EXPECT_EQ(snake.View.Caption, "TivaroSnake 1.0 - [0] 暂停");
        // The fourth flag marks a repeat. It is reported as used but doesn't toggle, or a held key
        // would flicker between paused and running.
        EXPECT_TRUE(snake.Game.KeyDown({key, false, false, false, true})) << "a held key pauses once";
        EXPECT_TRUE(snake.Game.Paused());
        // Arrows still set the heading while paused.
        snake.Game.AppMessage(WmKeyDown, static_cast<uint32_t>(ArrowKey::Up));
        EXPECT_EQ(snake.Game.Game.Direction, HeadUp);
        // Up to right is again a quarter turn and so is accepted, and the second key starts from
        // the same heading as the first.
        snake.Game.AppMessage(WmKeyDown, static_cast<uint32_t>(ArrowKey::Right));
        EXPECT_TRUE(snake.Game.KeyDown({key}));
        EXPECT_FALSE(snake.Game.Paused());
        EXPECT_EQ(snake.View.Calls, (Calls{"timer off", "caption", "timer on", "caption"}));
        EXPECT_EQ(snake.View.Caption, "TivaroSnake 1.0 - [0]");
        EXPECT_EQ(snake.View.Heard, (Calls{"say 暂停", "say 继续"}));
    }
    // Each of the three modifiers is tried in turn, and none of these presses may pause the game.
    for (const KeyPress& key : {KeyPress{vk::P, true}, KeyPress{vk::P, false, true}, KeyPress{vk::Pause, false, false, true}})
        EXPECT_FALSE(snake.Game.KeyDown(key)) << "with a modifier";
    EXPECT_FALSE(snake.Game.Paused());

    // A new game while paused starts unpaused, its caption unmarked.
    EXPECT_TRUE(snake.Game.KeyDown({vk::P}));
    snake.View.Calls.clear();
    snake.Game.EasyItemClick();
    EXPECT_FALSE(snake.Game.Paused());
    // A start in a running game gives only the first two calls. Here the pause had stopped the
    // timer and marked the caption, so both must be put right as well.
    EXPECT_EQ(snake.View.Calls, (Calls{"hide memo", "present cells", "caption", "timer on"}));
    EXPECT_EQ(snake.View.Caption, "TivaroSnake 1.0 - [0]");

    // After the end, P has no game to pause.
    SnakeGame& game = snake.Game.Game;
    // The head stands at the right wall and heads into it, so the next tick ends the game.
    game.SnakeBody[1] = {16, 9};
    game.SnakeBody[2] = {15, 9};
    game.SnakeBody[3] = {14, 9};
    game.Direction = HeadRight;
    snake.Game.Timer1Timer();
    // Confirms that the tick did end the game, since otherwise P would rightly pause it and the
    // next check would mean nothing.
    ASSERT_FALSE(snake.View.TimerOn);
    EXPECT_FALSE(snake.Game.KeyDown({vk::P}));
    EXPECT_FALSE(snake.Game.Paused());
}
