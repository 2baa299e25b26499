// TivaroSnake's window driven with real Qt events, headless: the key hook,
// ticks, drawing and the start button.
#include "qt/QtPixels.h"
#include "ModalBoxes.h"
#include "SnakeAutopilot.h"
#include "programs/Descriptions.h"
#include "snake/SnakeDrawing.h"
#include "qt/SnakeMainFrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

QImage Render(const SnakeGame& game, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    Canvas canvas(PixelsOf(image));
    DrawSnakeBoard(canvas, game);
    return image;
}

class SnakeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(Text(tivaro::SnakeWindow().ApplicationTitle));
        auto random = std::make_unique<ScriptedRandom>();
        Random = random.get();
        Frm = std::make_unique<SnakeMainFrm>(tivaro::SnakeWindow(), std::move(random));
        Frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    }

    SnakeGame& Game() { return Frm->Game(); }

    // A key as the platform delivers it: to the focus window first.
    static void Key(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(window, key, modifiers);
        QTest::keyRelease(window, key, modifiers);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Key(Frm->windowHandle(), key, modifiers);
    }

    void Start()
    {
        QTest::mouseClick(Frm->StarSB, Qt::LeftButton);
    }

    ::testing::AssertionResult ShowsTheBoard()
    {
        const QImage& shown = Frm->MainImage->Bitmap();
        if (shown.convertToFormat(QImage::Format_RGB32) == Render(Game(), shown.width(), shown.height()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the bitmap differs from the game";
    }

    ModalBoxes Boxes; // answers every message box, so none can hang a test
    ScriptedRandom* Random = nullptr;
    std::unique_ptr<SnakeMainFrm> Frm;
};

} // namespace

TEST_F(SnakeWindow, OpensWithItsOwnSettingsAndNoGameRunning)
{
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0");
    EXPECT_EQ(Frm->BaseCaption(), "TivaroSnake 1.0");
    EXPECT_EQ(Frm->size(), QSize(362, 420));
    EXPECT_EQ(Frm->MainImage->geometry(), QRect(16, 72, 336, 336));
    EXPECT_EQ(Frm->Memo1->geometry(), QRect(128, 272, 210, 336));
    EXPECT_FALSE(Frm->Memo1->isVisible());
    EXPECT_FALSE(Frm->Timer1.isActive());
    EXPECT_EQ(Frm->Timer1.interval(), 300);
    EXPECT_EQ(Random->Reseeds, 1); // seeded from the clock at creation
    EXPECT_TRUE(Frm->MainImage->Bitmap().isNull());
}

TEST_F(SnakeWindow, StartButtonStartsAGameAtOnce)
{
    Start();
    EXPECT_FALSE(Frm->StartPopupMenu->isVisible());
    EXPECT_TRUE(Frm->Timer1.isActive());
    EXPECT_EQ(Game().SnakeLength, 3);
    EXPECT_EQ(Game().SnakeBody[1], (CellPos{8, 9}));
    EXPECT_TRUE(ShowsTheBoard());
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0"); // the start leaves the caption alone
}

TEST_F(SnakeWindow, KeysTurnByTheTableWhateverHasTheFocus)
{
    // Rows: heading before; columns: left, up, right, down.
    const int32_t expected[5][4] = {{}, {1, 2, 1, 4}, {1, 2, 3, 2}, {3, 2, 3, 4}, {1, 4, 3, 4}};
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
    for (int32_t heading = 1; heading <= 4; ++heading)
        for (int k = 0; k < 4; ++k) {
            Game().Direction = heading;
            Key(keys[k]);
            EXPECT_EQ(Game().Direction, expected[heading][k]) << heading << "," << k;
        }

    // A widget with the keyboard focus that uses arrow keys itself.
    Frm->Memo1->show();
    Frm->Memo1->setFocus();
    Game().Direction = HeadRight;
    Key(Qt::Key_Up);
    EXPECT_EQ(Game().Direction, HeadUp);
    Key(Qt::Key_Left);
    EXPECT_EQ(Game().Direction, HeadLeft);
    Frm->Memo1->hide();

    // Another top-level window of the program.
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    Key(other.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(Game().Direction, HeadDown);
}

TEST_F(SnakeWindow, AltArrowsAndOtherKeysLeaveTheHeadingAlone)
{
    Game().Direction = HeadRight;
    Key(Qt::Key_Up, Qt::AltModifier);
    Key(Qt::Key_Space);
    Key(Qt::Key_W);
    Key(Qt::Key_Return);
    EXPECT_EQ(Game().Direction, HeadRight);
}

TEST_F(SnakeWindow, AutoRepeatedPressesCount)
{
    Game().Direction = HeadRight;
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(Frm->windowHandle(), &repeat);
    EXPECT_EQ(Game().Direction, HeadDown);
}

TEST_F(SnakeWindow, TwoTurnsBetweenTicks)
{
    Start();
    Key(Qt::Key_Up);
    Key(Qt::Key_Left);
    Frm->Timer1Timer();
    ASSERT_EQ(Boxes.Boxes.size(), 1u); // into the neck

    Start();
    Key(Qt::Key_Up);
    Key(Qt::Key_Right);
    Frm->Timer1Timer();
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Game().SnakeBody[1], (CellPos{9, 9}));
}

TEST_F(SnakeWindow, TickStepsDrawsAndWritesTheScore)
{
    // Food first at (3, 12); after eating, at (1, 1).
    Random->Append({2, 11, 0, 0});
    Start();
    Frm->Timer1Timer();
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [0]");
    EXPECT_TRUE(ShowsTheBoard());
    Game().FoodCell = {10, 9}; // just ahead
    Frm->Timer1Timer();
    EXPECT_EQ(Game().SnakeLength, 4);
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [1]");
    EXPECT_TRUE(ShowsTheBoard());

    // A new game keeps the old score in the caption until its first tick.
    Start();
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [1]");
    Frm->Timer1Timer();
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [0]");
}

TEST_F(SnakeWindow, DeathStopsTheTimerAfterDrawingAndCaptioning)
{
    struct Case {
        const char* Name;
        std::vector<CellPos> Body;
        int32_t Direction;
    };
    const Case cases[] = {
        {"wall", {{16, 4}, {15, 4}, {14, 4}, {13, 4}, {12, 4}}, HeadRight},
        {"tail", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, HeadDown},
    };
    for (const Case& c : cases) {
        Boxes.Boxes.clear();
        Start();
        for (size_t i = 0; i < c.Body.size(); ++i)
            Game().SnakeBody[i + 1] = c.Body[i];
        Game().SnakeLength = static_cast<int32_t>(c.Body.size());
        Game().Direction = c.Direction;
        bool readyWhenShown = false;
        Boxes.OnOpen = [&] {
            readyWhenShown = ShowsTheBoard() && !Frm->Timer1.isActive() &&
                             Frm->windowTitle() == QString("TivaroSnake 1.0 - [%1]").arg(c.Body.size() - 3);
        };
        Frm->Timer1Timer();
        ASSERT_EQ(Boxes.Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(Boxes.Boxes[0].Text, "游戏结束。game over!");
        EXPECT_EQ(Boxes.Boxes[0].Caption, "TivaroSnake");
        EXPECT_FALSE(Boxes.Boxes[0].HasIcon);
        EXPECT_TRUE(readyWhenShown) << c.Name;
        EXPECT_EQ(Game().SnakeBody[1], c.Body[0]) << c.Name; // drawn where it stood
        EXPECT_FALSE(Frm->Timer1.isActive());
    }
}

TEST_F(SnakeWindow, KeysReachTheHookWhileTheGameOverBoxIsOpen)
{
    Start();
    Game().Direction = HeadUp;
    Game().SnakeBody[1] = {8, 1};
    Game().SnakeBody[2] = {8, 2};
    Game().SnakeBody[3] = {8, 3};
    int32_t headingInBox = 0;
    Boxes.OnOpen = [&] {
        Key(QApplication::activeModalWidget()->windowHandle(), Qt::Key_Left);
        headingInBox = Game().Direction;
    };
    Frm->Timer1Timer();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(headingInBox, HeadLeft);
}

TEST_F(SnakeWindow, EveryTickShowsTheWholeGameThroughMealsTurnsDeathsAndNewGames)
{
    // A tick paints only the cells that changed: the bitmap must still match
    // a whole drawing of the game after each one, and after a new start.
    // The autopilot steers until the snake is 40 long, then runs it into a wall.
    Start();
    int games = 0;
    for (int tick = 0; games < 2; ++tick) {
        ASSERT_LT(tick, 5000);
        Frm->Timer1.stop();
        if (Game().SnakeLength < 40)
            Game().ArrowKeyDown(KeyTowards(Game().SnakeBody[1], NextWithShortcuts(Game())));
        const size_t boxes = Boxes.Boxes.size();
        Frm->Timer1Timer();
        ASSERT_TRUE(ShowsTheBoard()) << "tick " << tick;
        if (Boxes.Boxes.size() > boxes) {
            ++games;
            Start();
            ASSERT_TRUE(ShowsTheBoard()) << "new game after tick " << tick;
        }
    }
}

TEST_F(SnakeWindow, TheRealTimerTicksAndAStartMidGameKeepsItsPace)
{
    Start();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frm->windowTitle().endsWith("- [0]"); }, 5000));
    EXPECT_GE(clock.elapsed(), 250);

    // Halfway through a period, a new start must not restart the timer.
    QTest::qWait(150);
    const int before = Frm->Timer1.remainingTime();
    Start();
    EXPECT_LE(Frm->Timer1.remainingTime(), before);
    EXPECT_TRUE(Frm->Timer1.isActive());
}

TEST_F(SnakeWindow, TheBoardTakesNoMouseInput)
{
    Start();
    const QImage shown = Frm->MainImage->Bitmap();
    const auto body = Game().SnakeBody;
    const QString caption = Frm->windowTitle();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(Frm->MainImage, button, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), Frm->MainImage->mapToGlobal(QPointF(50, 50)),
                     Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(Frm->MainImage, &move);
    EXPECT_EQ(Frm->MainImage->Bitmap(), shown);
    EXPECT_EQ(Game().SnakeBody, body);
    EXPECT_EQ(Frm->windowTitle(), caption);
    EXPECT_EQ(Frm->MainImage->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// Drawing, without a window.
TEST(DrawSnakeBoard, PaintsFoodHeadMiddleAndTailOnBlackAtAnySize)
{
    ClockRandom random;
    SnakeGame game(random);
    game.SnakeBody[1] = {1, 1};
    game.SnakeBody[2] = {2, 1};
    game.SnakeBody[3] = {3, 1};
    game.SnakeBody[4] = {3, 2};
    game.SnakeLength = 4;
    game.FoodCell = {16, 16};
    for (int side : {336, 672}) {
        const int cell = side / 16;
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white); // what a new bitmap starts as
        Canvas canvas(PixelsOf(image));
        DrawSnakeBoard(canvas, game);
        auto colourOfCell = [&](int c, int r) {
            // Every pixel of the cell, edges included, has the one colour.
            const QRgb first = image.pixel((c - 1) * cell, (r - 1) * cell);
            for (int y = (r - 1) * cell; y < r * cell; ++y)
                for (int x = (c - 1) * cell; x < c * cell; ++x)
                    if (image.pixel(x, y) != first)
                        return qRgb(1, 2, 3);
            return first;
        };
        EXPECT_EQ(colourOfCell(1, 1), qRgb(255, 0, 0)) << side;   // head
        EXPECT_EQ(colourOfCell(2, 1), qRgb(0, 0, 255)) << side;   // middle
        EXPECT_EQ(colourOfCell(3, 1), qRgb(0, 0, 255)) << side;
        EXPECT_EQ(colourOfCell(3, 2), qRgb(0, 255, 0)) << side;   // tail
        EXPECT_EQ(colourOfCell(16, 16), qRgb(255, 255, 0)) << side; // food
        EXPECT_EQ(colourOfCell(5, 5), qRgb(0, 0, 0)) << side;

        // The snake moves away: its old cells, top row and left column
        // included, go back to black.
        game.SnakeBody[1] = {6, 6};
        game.SnakeBody[2] = {6, 7};
        game.SnakeBody[3] = {6, 8};
        game.SnakeBody[4] = {6, 9};
        DrawSnakeBoard(canvas, game);
        EXPECT_EQ(colourOfCell(1, 1), qRgb(0, 0, 0)) << side;
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
        game.SnakeBody[1] = {1, 1};
        game.SnakeBody[2] = {2, 1};
        game.SnakeBody[3] = {3, 1};
        game.SnakeBody[4] = {3, 2};
    }
}

TEST_F(SnakeWindow, AFloodOfKeysBetweenTwoTicksLeavesTheLastTurn)
{
    Start();
    Frm->Timer1.stop(); // the one tick is the test's: a slow flood must not see a real one
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Space};
    for (int i = 0; i < 10000; ++i)
        QTest::keyPress(Frm->windowHandle(), keys[i % 5]);
    // Up, left, down, right turn in a circle: 10000 keys end after a space,
    // with the last arrow (right) taken against down.
    EXPECT_EQ(Game().Direction, HeadRight);
    Frm->Timer1Timer();
    EXPECT_EQ(Game().SnakeBody[1], (CellPos{9, 9}));
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(SnakeWindow, PAndThePauseKeyReachThePlayAndHoldTheTimer)
{
    Start();
    ASSERT_TRUE(Frm->Timer1.isActive());
    Key(Qt::Key_P);
    EXPECT_FALSE(Frm->Timer1.isActive());
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [0] 暂停");
    Key(Qt::Key_Pause);
    EXPECT_TRUE(Frm->Timer1.isActive());
    EXPECT_EQ(Frm->windowTitle(), "TivaroSnake 1.0 - [0]");
}
