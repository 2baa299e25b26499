// TivaroBoxes' window driven with real Qt events, headless.
#include "qt/QtPixels.h"
#include "BoardPictures.h"
#include "ModalBoxes.h"
#include "boxes/BoxesDrawing.h"
#include "qt/BoxesMainFrm.h"
#include "programs/Descriptions.h"

#include <QApplication>
#include <QActionGroup>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

// Gives each test a fresh, visible window over a game whose random source and message boxes are
// under the test's control. A test sets a board with Show or starts a game from the menu, sends
// mouse events to MainImage, then reads back the model, the bitmap, the cursor and the recorded
// boxes. Members are destroyed in reverse order, so the window goes first and Boxes is still there
// to answer while it closes.
class BoxesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The qualifier is needed: inside the fixture the bare name means the fixture class
        // itself.
        QApplication::setApplicationName(Text(tivaro::BoxesWindow().ApplicationTitle));
        auto random = std::make_unique<ScriptedRandom>();
        // The raw pointer is taken before the move empties the unique_ptr. The window then owns
        // the generator, so Random is valid only as long as Frm lives.
        Random = random.get();
        Frm = std::make_unique<BoxesMainFrm>(tivaro::BoxesWindow(), std::move(random));
        Frm->show();
        // A fatal failure here makes gtest skip the test body, so no test runs against a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    }

    BoxesGame& Game() { return Frm->Game(); }

    // Sets up a position without starting a game, so the generator is neither reseeded nor asked.
    // Pictures are aligned to the bottom left: {"12", "33"} fills rows 15 and 16 of columns 1 and
    // 2 and leaves the rest empty. Memo1 covers the same rectangle as the board, so it is hidden
    // first.
    void Show(const std::vector<std::string>& picture)
    {
        Frm->Memo1->hide();
        SetBoard(Game(), picture);
        Frm->DrawBlockBoard();
    }

    // Cells count from 1 and are 21 pixels wide and high; the result is relative to MainImage. For
    // {2, 16} it gives (31, 325).
    static QPoint Centre(CellPos cell) { return {(cell.Col - 1) * 21 + 10, (cell.Row - 1) * 21 + 10}; }

    void Press(CellPos cell, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Frm->MainImage, button, {}, Centre(cell));
    }

    // The event is built by hand so that the point may lie outside the widget and held buttons can
    // be stated. sendEvent returns after the widget has handled it, so the cursor can be checked
    // at once.
    void MoveTo(QPoint pixel, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, pixel, Frm->MainImage->mapToGlobal(pixel), Qt::NoButton, held, {});
        QApplication::sendEvent(Frm->MainImage, &move);
    }

    Qt::CursorShape Cursor() const { return Frm->MainImage->cursor().shape(); }

    // The bitmap shows exactly the model's board.
    ::testing::AssertionResult ShowsTheBoard()
    {
        // Paints the model into a second image of the same size and compares the pixels. The new
        // image starts uninitialised, so a match relies on DrawBlockBoard covering every pixel.
        // The shown bitmap is converted first because images of different formats never compare
        // equal.
        const QImage& shown = Frm->MainImage->Bitmap();
        QImage expected(shown.size(), QImage::Format_RGB32);
        Canvas canvas(PixelsOf(expected));
        DrawBlockBoard(canvas, Game());
        if (shown.convertToFormat(QImage::Format_RGB32) == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the bitmap differs from the board";
    }

    // Spoils the whole bitmap, so a later match with the board proves a repaint, and magenta left
    // over proves there was none.
    void Scribble() { Frm->MainImage->Surface().fill(Qt::magenta); }

    ModalBoxes Boxes; // answers every message box, so none can hang a test
    ScriptedRandom* Random = nullptr;
    std::unique_ptr<BoxesMainFrm> Frm;
};

} // namespace

TEST_F(BoxesWindow, ControlsStandWhereTheyBelongInCreationOrder)
{
    EXPECT_EQ(Frm->windowTitle(), "TivaroBoxes 1.0");
    EXPECT_EQ(Frm->size(), QSize(243, 420));
    EXPECT_EQ(Frm->palette().color(QPalette::Window), QColor(166, 202, 240));
    struct Placement {
        QWidget* Control;
        QRect Geometry;
    };
    // Listed in the expected creation order, which children() follows until a widget is raised or
    // lowered. Memo1 comes last with the same rectangle as MainImage, so it lies on top of the
    // board until a game starts.
    const Placement placements[] = {
        {Frm->MainImage, {16, 72, 210, 336}}, {Frm->LogoImage, {0, 0, 145, 55}},
        {Frm->KestrovaSB, {192, 16, 23, 22}}, {Frm->StarSB, {168, 16, 23, 22}},
        {Frm->Memo1, {16, 72, 210, 336}},
    };
    QList<QWidget*> stacking;
    // The popup menu is a widget too, so it is filtered out before counting.
    for (QObject* child : Frm->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !qobject_cast<QMenu*>(w))
            stacking.append(w);
    ASSERT_EQ(stacking.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stacking[i], placements[i].Control) << i;
        EXPECT_EQ(placements[i].Control->geometry(), placements[i].Geometry) << i;
    }
    EXPECT_TRUE(Frm->Memo1->isVisible());
    EXPECT_EQ(Frm->Memo1->toPlainText(), "游戏说明：消除所有的方块\n才算挑战成功，快快努力吧\n。");
    EXPECT_EQ(Frm->Memo1->palette().color(QPalette::Base), QColor(166, 202, 240));
    EXPECT_EQ(Frm->StarSB->toolTip(), "开始游戏");
    for (QWidget* tipped : {static_cast<QWidget*>(Frm->LogoImage), static_cast<QWidget*>(Frm->StarSB),
                            static_cast<QWidget*>(Frm->KestrovaSB)}) {
        EXPECT_EQ(tipped->toolTipDuration(), 30000);
        EXPECT_FALSE(tipped->toolTip().isEmpty());
    }
    // Five line breaks, hence six lines of text.
    EXPECT_EQ(Frm->KestrovaSB->toolTip().count('\n'), 5);
    for (QToolButton* button : {Frm->StarSB, Frm->KestrovaSB}) {
        EXPECT_TRUE(button->autoRaise());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(Frm->LogoImage->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Frm->MainImage->Bitmap().isNull()); // nothing drawn before the first start
}

TEST_F(BoxesWindow, ResizingMovesNoControl)
{
    const QRect board = Frm->MainImage->geometry();
    Frm->resize(600, 700);
    // Lets any pending resize or layout work run before the positions are read.
    QApplication::processEvents();
    EXPECT_EQ(Frm->MainImage->geometry(), board);
    EXPECT_EQ(Frm->StarSB->geometry(), QRect(168, 16, 23, 22));
}

TEST_F(BoxesWindow, StartMenuHoldsTheItemsAndFiveIsChecked)
{
    QStringList top;
    for (QAction* action : Frm->StartPopupMenu->actions())
        top << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(top, (QStringList{"开始游戏", "-", "设定颜色数"}));
    QStringList counts;
    for (QAction* action : Frm->SpliteXItem->actions()) {
        counts << action->text();
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->isChecked(), action->text() == "5");
        EXPECT_TRUE(action->actionGroup() && action->actionGroup()->isExclusive());
    }
    EXPECT_EQ(counts, (QStringList{"2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(Frm->ChosenColourCount(), 5);
}

TEST_F(BoxesWindow, StartButtonOpensTheMenuAtTheCursorAndEscapeChangesNothing)
{
    // The cursor is placed away from the button, so a menu opened at the button instead of at the
    // cursor would be noticed.
    QCursor::setPos(400, 300);
    QTest::mouseClick(Frm->StarSB, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frm->StartPopupMenu->isVisible(); }, 2000));
    EXPECT_EQ(Frm->StartPopupMenu->pos(), QCursor::pos());
    QTest::keyClick(Frm->StartPopupMenu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frm->StartPopupMenu->isVisible(); }, 2000));
    EXPECT_TRUE(Frm->Memo1->isVisible());
    // A started game reseeds the generator once, so zero shows that closing the menu dealt
    // nothing.
    EXPECT_EQ(Random->Reseeds, 0);
}

TEST_F(BoxesWindow, TabMovesOnFromTheInstructionsAndTypesNothing)
{
    // A widget has keyboard focus only in the active window, and activation may arrive late, hence
    // the wait before any key is sent.
    Frm->activateWindow();
    Frm->Memo1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frm->Memo1->hasFocus(); }, 2000));
    // With the caret at the start, the x must become the first character; a Tab taken as text
    // would leave a tab in front of it.
    Frm->Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClick(Frm->Memo1, Qt::Key_Tab);
    QTest::keyClick(Frm->Memo1, Qt::Key_X);
    QTest::keyClick(Frm->Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
    // Typing still edits it; nothing else takes the focus before a game.
    EXPECT_EQ(Frm->Memo1->toPlainText(), "x游戏说明：消除所有的方块\n才算挑战成功，快快努力吧\n。");
    EXPECT_TRUE(Frm->Memo1->hasFocus());
}

TEST_F(BoxesWindow, StartDealsFiveColoursHidesTheInstructionsAndPaints)
{
    // A leftover value is planted so that the zero expected after the start shows it was reset,
    // not merely never set.
    Game().GroupSize = 9;
    Frm->activateWindow();
    // Focus is given to the instructions first; otherwise the later check that they have lost it
    // would prove nothing.
    Frm->Memo1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frm->Memo1->hasFocus(); }, 2000));
    Frm->EasyItem->trigger();
    EXPECT_FALSE(Frm->Memo1->isVisible());
    EXPECT_FALSE(Frm->Memo1->hasFocus()); // its caret no longer blinks
    EXPECT_EQ(Game().ColourCount, 5);
    EXPECT_EQ(Random->Bounds.front(), 5); // the random colours are drawn from 5
    EXPECT_EQ(Game().GroupSize, 0);
    EXPECT_FALSE(Game().BoardCleared());
    EXPECT_TRUE(ShowsTheBoard());

    Frm->EasyItem->trigger(); // mid-game: a new deal with the same count
    EXPECT_EQ(Random->Reseeds, 2);
    EXPECT_EQ(Game().ColourCount, 5);
}

TEST_F(BoxesWindow, ChoosingAColourCountChecksItAndStartsAGameWithIt)
{
    // ColourItems starts at two colours, so index 1 is the item for 3 and index 3 the item for 5,
    // which is checked at first.
    QAction* three = Frm->ColourItems[1];
    three->trigger();
    EXPECT_TRUE(three->isChecked());
    EXPECT_FALSE(Frm->ColourItems[3]->isChecked());
    EXPECT_EQ(Frm->ChosenColourCount(), 3);
    EXPECT_EQ(Game().ColourCount, 3);
    EXPECT_EQ(Random->Bounds.front(), 3);
    EXPECT_FALSE(Frm->Memo1->isVisible());

    // In an exclusive group, triggering the checked item leaves its state as it was. The second
    // reseed shows that the game starts on the trigger, not on a change of the check mark.
    three->trigger(); // the checked one again: still a new game
    EXPECT_TRUE(three->isChecked());
    EXPECT_EQ(Random->Reseeds, 2);
    Frm->EasyItem->trigger();
    EXPECT_EQ(Game().ColourCount, 3);
}

TEST_F(BoxesWindow, CaptionsWithAcceleratorMarksStillDealTheChosenCount)
{
    // What KDE's platform theme makes of the captions at run time.
    for (QAction* item : Frm->ColourItems)
        item->setText("&" + item->text());
    // With captions now like "&3", reading the whole caption as a number would fail, so each count
    // from 2 to 9 is tried. The index is count - 2: nine colours sit at index 7.
    for (int32_t count = 2; count <= 9; ++count) {
        Frm->ColourItems[count - 2]->trigger();
        EXPECT_EQ(Game().ColourCount, count);
        EXPECT_EQ(Frm->ChosenColourCount(), count);
        EXPECT_TRUE(Frm->ColourItems[count - 2]->isChecked());
    }
}

TEST_F(BoxesWindow, LeftRightAndMiddleButtonsPlayTheExtraButtonsDoNothing)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The press takes the two 2s in column 1 and the 1 above them falls to row 16, while
        // column 2 stays. The pair of 3s is still there, so the game goes on and no message opens.
        Show({"11", "23", "23"});
        Scribble();
        Press({1, 16}, button);
        EXPECT_EQ(Picture(Game(), 3), (std::vector<std::string>{".1........", ".3........", "13........"}))
            << button;
        EXPECT_TRUE(ShowsTheBoard());
    }
    // Back, forward and the like: not even a repaint.
    for (Qt::MouseButton button : {Qt::BackButton, Qt::ForwardButton, Qt::ExtraButton4}) {
        Show({"11", "23", "23"});
        Scribble();
        Press({1, 16}, button);
        EXPECT_EQ(Picture(Game(), 3), (std::vector<std::string>{"11........", "23........", "23........"}))
            << button;
        // Even a left press that removes nothing repaints, so magenta here means the button was
        // ignored altogether.
        EXPECT_EQ(Frm->MainImage->Bitmap().pixel(5, 5), QColor(Qt::magenta).rgb()) << button;
    }
}

TEST_F(BoxesWindow, PressWithoutAGroupRepaintsAndSetsTheDefaultCursor)
{
    Show({"12", "33"});
    for (CellPos cell : {CellPos{1, 15}, CellPos{5, 10}}) { // a lone block, an empty cell
        // Starts from the hand so that the arrow found afterwards must come from the press.
        Frm->MainImage->setCursor(Qt::PointingHandCursor);
        Scribble();
        Press(cell);
        EXPECT_EQ(Picture(Game(), 2), (std::vector<std::string>{"12........", "33........"}));
        EXPECT_TRUE(ShowsTheBoard());
        EXPECT_EQ(Cursor(), Qt::ArrowCursor);
    }
}

TEST_F(BoxesWindow, HoverShowsTheHandOverRemovableGroupsOnly)
{
    Show({"12", "33"});
    // The 3s in row 16 are a pair; the 2 in row 15 stands alone. Each move in this test flips the
    // shape, so no check can pass on a cursor left over from the step before.
    MoveTo(Centre({1, 16}));
    EXPECT_EQ(Cursor(), Qt::PointingHandCursor);
    MoveTo(Centre({2, 15}));
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);
    MoveTo(Centre({2, 16}));
    EXPECT_EQ(Cursor(), Qt::PointingHandCursor);
    // Dragged beyond the right edge with a button held.
    MoveTo({500, 330}, Qt::LeftButton);
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);
    // -20 / 21 truncates to 0, which is column 1, and 330 / 21 is 15, which is row 16: one of the
    // 3s.
    MoveTo({-20, 330}, Qt::LeftButton); // less than a cell left: still column 1
    EXPECT_EQ(Cursor(), Qt::PointingHandCursor);
    EXPECT_EQ(Picture(Game(), 2), (std::vector<std::string>{"12........", "33........"}));
}

TEST_F(BoxesWindow, CursorFollowsTheBlockThatFallsUnderThePointer)
{
    // Removing the 2s at the bottom of column 1 drops the 4 pair (hand),
    // or a lone 5 (default), under the pressed cell.
    Show({"4", "4", "22", "3."});
    // The pointer stays where it is, so the shape has to be worked out again after the fall. The
    // 4s drop from rows 13 and 14 to rows 14 and 15, which puts one of the pair under the pressed
    // cell.
    Press({1, 15});
    EXPECT_EQ(Picture(Game(), 3), (std::vector<std::string>{"4.........", "4.........", "3........."}));
    EXPECT_EQ(Cursor(), Qt::PointingHandCursor);

    Show({"5.", "22", "34"});
    Press({1, 15});
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);
    // Boxes are counted over the whole test, so this also shows that the first half opened none.
    EXPECT_EQ(Boxes.Boxes.size(), 1u); // no group left: lost
}

TEST_F(BoxesWindow, LastGroupGoneWithBlocksLeftShowsTheLossOnceThenNothingMoves)
{
    Show({"12", "33"});
    // Taking the 3s drops the 1 and the 2 side by side into row 16, where nothing matches any
    // more.
    Press({1, 16});
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Caption, "TivaroBoxes");
    EXPECT_EQ(Boxes.Boxes[0].Text, "挑战失败，游戏结束！");
    EXPECT_FALSE(Boxes.Boxes[0].HasIcon);
    EXPECT_EQ(Boxes.Boxes[0].Buttons, 1);
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);

    // Both the model and the bitmap are kept for comparison, because after the end neither presses
    // on the remaining blocks nor moves may change them.
    const auto board = Game().BlockBoard;
    const QImage shown = Frm->MainImage->Bitmap();
    Press({1, 16});
    Press({2, 16}, Qt::RightButton);
    MoveTo(Centre({1, 16}));
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Game().BlockBoard, board);
    EXPECT_EQ(Frm->MainImage->Bitmap(), shown);
}

TEST_F(BoxesWindow, ClearingTheBoardShowsTheWinOnlyWithTheBoardAlreadyPainted)
{
    bool paintedWhenShown = false;
    // The check runs while the box is open. Made after Press returns, it would also pass if the
    // board were painted only once the box had closed.
    Boxes.OnOpen = [&] { paintedWhenShown = ShowsTheBoard(); };
    Show({"66"});
    Press({2, 16});
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "挑战成功，好棒！");
    EXPECT_TRUE(paintedWhenShown);
    EXPECT_TRUE(Game().BoardCleared());
    // A press on the emptied board must not announce the win again.
    Press({1, 16});
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
}

TEST_F(BoxesWindow, ADealWithoutAnyGroupIgnoresThePlayer)
{
    Frm->Memo1->hide();
    Checkerboard(Game());
    Frm->DrawBlockBoard();
    const QImage shown = Frm->MainImage->Bitmap();
    // The game sets the hand or the arrow in the other tests, so a surviving cross shows that
    // neither the move nor the press touched the cursor. This differs from a press on a lone block
    // while a group exists elsewhere, which repaints and sets the arrow.
    Frm->MainImage->setCursor(Qt::CrossCursor);
    MoveTo(Centre({3, 3}));
    Press({3, 3});
    EXPECT_EQ(Cursor(), Qt::CrossCursor);
    EXPECT_EQ(Frm->MainImage->Bitmap(), shown);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(BoxesWindow, PressesAndMovesAtExtremeCoordinatesTouchNoCell)
{
    // The pair of 3s keeps the game running; on a board without groups, input is ignored and the
    // arrow would never be set.
    Show({"12", "33"});
    const auto board = Game().BlockBoard;
    constexpr double Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
    // The events carry floating-point positions, so 1e12 lies even beyond the int32 range. At the
    // other end, -21 is the first coordinate outside: -21 / 21 is -1, which makes column 0,
    // whereas -20 still counts as column 1.
    const QPointF points[] = {{Min, Min}, {Max, Max}, {Min, Max}, {Max, 0}, {0, Min}, {-1e12, 1e12}, {-21, -21}};
    for (QPointF p : points) {
        Frm->MainImage->setCursor(Qt::PointingHandCursor);
        QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Frm->MainImage, &move);
        EXPECT_EQ(Cursor(), Qt::ArrowCursor) << p.x() << "," << p.y();
        // No release is sent: the press alone is what plays a move.
        QMouseEvent press(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(Frm->MainImage, &press);
        EXPECT_EQ(Game().BlockBoard, board);
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
}
