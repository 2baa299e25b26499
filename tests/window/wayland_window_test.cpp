// Both programs as native Wayland clients of a headless sway (Qt picks its
// Wayland platform by itself, as in a desktop session): the windows as under
// X11, the start menu, presses at the edges of cells, the hover cursor, the
// snake's keys, and the board drawn and played anew when the window moves to
// an output of another scale or its output's scale changes.
#include "BoardPlay.h"
#include "SnakePlay.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tivaro;
using namespace tivaro::window;

// For gtest's messages.
void PrintTo(const QPoint& p, std::ostream* out) { *out << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

const QString BoxesId = QStringLiteral("org.tivaro.TivaroBoxes");
const QString SnakeId = QStringLiteral("org.tivaro.TivaroSnake");
constexpr QPoint StarSBCentre{168 + 11, 16 + 11};
constexpr QPoint BelowStarSB{168, 16 + 22};
constexpr QPoint LogoCentre{72, 27};
constexpr QPoint Background{235, 62}; // bare sky blue, right of the buttons
// Where the tests put the windows, on each output; and where the pointer
// waits when it must not show, on no window.
constexpr QPoint OnFirst{100, 100}, OnSecond{1100, 100};
constexpr QPointF Parked{1000, 740};

// The program's log without Qt's notes of a keyboard announced with no keymap
// yet: sway 1.10 announces each wtype, a new virtual keyboard for every key,
// before wtype sends its keymap.
std::string WithoutKeymapNotes(std::string log)
{
    const std::string note = "qt.qpa.wayland: unknown keymap format: 0\n";
    for (size_t at = log.find(note); at != std::string::npos; at = log.find(note, at))
        log.erase(at, note.size());
    return log;
}

// The pointer's own pixels around where it stands: those dark in `with`
// and not in `without`, the same place with the pointer elsewhere.
std::vector<QPoint> PointerPixels(const QImage& with, const QImage& without)
{
    auto dark = [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; };
    std::vector<QPoint> pixels;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (dark(with.pixel(x, y)) && !dark(without.pixel(x, y)))
                pixels.emplace_back(x, y);
    return pixels;
}

// The first row from `from` down in which at least 100 pixels changed (a
// tooltip's top), or -1.
int FirstChangedRow(const QImage& before, const QImage& after, int from = 0)
{
    for (int y = from; y < after.height(); ++y) {
        int changed = 0;
        for (int x = 0; x < after.width(); ++x)
            changed += after.pixel(x, y) != before.pixel(x, y);
        if (changed >= 100)
            return y;
    }
    return -1;
}

// How much two sets of pixels have in common, from 0 to 1.
double Overlap(const std::vector<QPoint>& a, const std::vector<QPoint>& b)
{
    const auto common = std::count_if(a.begin(), a.end(), [&](QPoint p) {
        return std::find(b.begin(), b.end(), p) != b.end();
    });
    const size_t all = a.size() + b.size() - size_t(common);
    return all == 0 ? 0 : double(common) / double(all);
}

} // namespace

class WaylandWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            Compositor = std::make_unique<Sway>();
        } catch (const std::exception& e) {
            Error = e.what();
        }
    }
    static void TearDownTestSuite() { Compositor.reset(); }

    void SetUp() override { ASSERT_TRUE(Compositor) << Error; }

    void TearDown() override
    {
        if (App) {
            // Nothing on stderr: no warning of Qt's Wayland plugin either.
            EXPECT_EQ(WithoutKeymapNotes(App->Log()), "") << "the program's log";
            if (HasFailure())
                std::cerr << "---- sway's log:\n" << Compositor->Log() << "----\n";
        }
        App.reset();
        if (!Compositor)
            return; // SetUp said why
        // Every output back at its scale, the pointer off the windows.
        for (const SwayOutput& o : Compositor->Outputs())
            if (o.Scale != (o.Name == "HEADLESS-2" ? 2 : 1))
                Compositor->SetScale(o.Name, o.Name == "HEADLESS-2" ? 2 : 1);
        Compositor->MoveTo(Parked);
    }

    // The program, its window placed at `at` in the layout.
    void Start(const std::string& path, const QString& appId, QPoint at = OnFirst)
    {
        Compositor->MoveTo(Parked);
        App = std::make_unique<WaylandProgram>(*Compositor, path, appId);
        Place(at);
    }

    void Place(QPoint at)
    {
        const std::string output = at.x() >= 1024 ? "HEADLESS-2" : "HEADLESS-1";
        // Focused, as a player's click would: moved, it keeps no focus.
        Compositor->Command(App->Window(), "move container to output " + output + ", move absolute position " +
                                       std::to_string(at.x()) + " " + std::to_string(at.y()) + ", focus");
        ASSERT_TRUE(WaitUntil([&] { return App->Window().Rect.topLeft() == at; })) << "not moved to " << output;
    }

    QRect Client() const { return App->Window().Rect; }
    int Scale() const
    {
        const QString output = App->Window().Output;
        for (const SwayOutput& o : Compositor->Outputs())
            if (o.Name == output)
                return int(o.Scale);
        return 1;
    }
    QRect BoardRect() const { return {Client().topLeft() + BoardOrigin, BoardPixels}; }
    QSize Pixels() const { return BoardPixels * Scale(); }
    QImage BoardShown() { return Compositor->Grab(BoardRect(), Scale()); }
    // The layout point at the middle of a device pixel of the board.
    QPointF AtPixel(QPoint pixel) const
    {
        const double scale = Scale();
        return QPointF(BoardRect().topLeft()) + (QPointF(pixel) + QPointF(0.5, 0.5)) / scale;
    }

    // Waits until the board shows exactly these cells (with the cursor on
    // one) at the output's scale.
    ::testing::AssertionResult Shows(const Cells& cells, std::optional<CellPos> cursor = std::nullopt)
    {
        QImage shown, picture;
        const bool same = WaitUntil([&] {
            picture = cursor ? Render(cells, *cursor, Pixels()) : Render(cells, Pixels());
            return Difference(shown = BoardShown(), picture).empty();
        });
        if (same)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at scale " << Scale() << ": " << Difference(shown, picture)
                                             << "\nexpected:\n" << Picture(cells);
    }

    // F2: a new board, drawn exactly.
    Cells Deal(const std::optional<Cells>& previous = std::nullopt)
    {
        Compositor->Key("F2");
        std::optional<Cells> cells;
        QImage shown;
        const bool dealt = WaitUntil([&] {
            shown = BoardShown();
            cells = ReadCells(shown, MaxColours, Pixels());
            return cells && cells != previous && Difference(shown, Render(*cells, Pixels())).empty();
        });
        if (!dealt)
            throw std::runtime_error("no board was dealt");
        return *cells;
    }

    // Presses on the first and the last device pixel of a few cells across
    // and down, each where the cell's group does not reach the neighbour
    // that pixel borders on; each must remove that cell's group.
    void PressAtCellEdges(Cells& cells)
    {
        const QSize pixels = Pixels();
        for (int press = 0; press < 8; ++press) {
            const bool across = press % 2 == 0, last = press % 4 >= 2;
            std::optional<CellPos> target;
            QPoint pixel;
            for (int deals = 0; !target; ++deals) {
                ASSERT_LT(deals, 10) << "no board had a group to press";
                if (deals > 0)
                    cells = Deal(cells);
                for (const Group& g : Groups(cells)) {
                    for (const CellPos cell : GroupAt(cells, g.Cell)) {
                        const QRect area = CellPixels(cell, pixels);
                        const CellPos beyond = across ? CellPos{cell.Col + (last ? 1 : -1), cell.Row}
                                                      : CellPos{cell.Col, cell.Row + (last ? 1 : -1)};
                        const std::vector<CellPos> group = GroupAt(cells, cell);
                        if (std::find(group.begin(), group.end(), beyond) != group.end() ||
                            Groups(Press(cells, cell)).empty())
                            continue;
                        target = cell;
                        pixel = across ? QPoint(last ? area.right() : area.left(), area.center().y())
                                       : QPoint(area.center().x(), last ? area.bottom() : area.top());
                        break;
                    }
                    if (target)
                        break;
                }
            }
            const Cells expected = Press(cells, *target);
            Compositor->Click(AtPixel(pixel));
            Compositor->MoveTo(Parked);
            ASSERT_TRUE(Shows(expected)) << "a press at board pixel (" << pixel.x() << ", " << pixel.y()
                                         << "), in cell (" << target->Col << ", " << target->Row << ")";
            cells = expected;
        }
    }

    // The pointer's pixels at a point: once they hold still and, when
    // `unlike` is given, look unlike those (a window just entered may show
    // the last pointer for a moment).
    std::vector<QPoint> PointerAt(QPointF at, const std::vector<QPoint>* unlike = nullptr)
    {
        const QRect around(at.toPoint() - QPoint(8, 8), QSize(40, 40));
        Compositor->MoveTo(Parked);
        const QImage without = Compositor->Grab(around);
        Compositor->MoveTo(at);
        QImage with = Compositor->Grab(around), last;
        std::vector<QPoint> pixels;
        WaitUntil([&] {
            last = with;
            with = Compositor->Grab(around);
            pixels = PointerPixels(with, without);
            return with != without && with == last && (!unlike || Overlap(pixels, *unlike) < 0.5);
        }, 5s);
        return pixels;
    }

    static inline std::unique_ptr<Sway> Compositor;
    static inline std::string Error;
    std::unique_ptr<WaylandProgram> App;
};

TEST_F(WaylandWindow, BothWindowsShowAsUnderX11)
{
    // Qt 6.8 on Wayland leaves text unhinted while any screen is scaled (the
    // X server has none): the two are compared on a layout all at scale 1.
    Compositor->SetScale("HEADLESS-2", 1);
    XServer x11;
    for (const auto& [path, appId, caption, size] :
         {std::tuple{TIVARO_BOXES_PROGRAM, BoxesId, BoxesCaption, QSize(243, 420)},
          std::tuple{TIVARO_SNAKE_PROGRAM, SnakeId, SnakeCaption, QSize(362, 420)}}) {
        Program onX11(x11, path, caption);
        x11.MoveTo({5, 5});
        ASSERT_NO_FATAL_FAILURE(Start(path, appId));
        const SwayWindow window = App->Window();
        EXPECT_EQ(window.Title, caption);
        EXPECT_EQ(window.Rect.size(), size);
        EXPECT_EQ(onX11.Rect().size(), size);
        // Both grabbed at once: the instructions' caret blinks on each.
        QImage shown, expected;
        EXPECT_TRUE(WaitUntil([&] {
            shown = Compositor->Grab(Client());
            expected = x11.Grab(onX11.Rect());
            return shown == expected;
        })) << appId.toStdString() << ": " << Difference(shown, expected);
        App.reset();
    }
}

TEST_F(WaylandWindow, TheStartMenuOpensAtThePointerAndBelowThePlayButton)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_BOXES_PROGRAM, BoxesId));
    // Right of the instructions' blinking caret.
    const QRect area = Client().adjusted(160, 0, 300, 100);
    // Where a menu shows: the box around what changed, the button apart.
    const QRect button(Client().topLeft() + QPoint(168, 16), QSize(23, 22));
    auto menuAt = [&](const QImage& before) {
        std::optional<QPoint> topLeft;
        WaitUntil([&] {
            const QImage now = Compositor->Grab(area);
            QRect changed;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    if (now.pixel(x, y) != before.pixel(x, y) && !button.contains(area.topLeft() + QPoint(x, y)))
                        changed |= QRect(x, y, 1, 1);
            if (changed.width() > 50 && changed.height() > 30)
                topLeft = area.topLeft() + changed.topLeft();
            return topLeft.has_value();
        });
        return topLeft;
    };
    const QPointF at = Client().topLeft() + StarSBCentre;
    Compositor->MoveTo(at);
    const QImage closed = Compositor->Grab(area);
    Compositor->Click(at);
    EXPECT_EQ(menuAt(closed), at.toPoint()) << "the menu opens at the pointer";
    Compositor->Key("Escape");
    EXPECT_TRUE(WaitUntil([&] {
        QImage now = Compositor->Grab(area);
        const QRect buttonThere = button.translated(-area.topLeft());
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (!buttonThere.contains(x, y) && now.pixel(x, y) != closed.pixel(x, y))
                    return false;
        return true;
    })) << "Escape closes it";

    Compositor->Key("Menu");
    EXPECT_EQ(menuAt(closed), Client().topLeft() + BelowStarSB) << "from the keyboard: below the play button";
    Compositor->Key("Down");
    Compositor->Key("Return"); // its first item, 开始游戏
    Compositor->MoveTo(Parked);
    QImage shown;
    std::optional<Cells> cells;
    EXPECT_TRUE(WaitUntil([&] {
        shown = BoardShown();
        return (cells = ReadCells(shown, MaxColours)) && Difference(shown, Render(*cells)).empty();
    })) << "no board dealt from the menu";
}

TEST_F(WaylandWindow, PressesAtCellEdgesActOnTheirCellsAtEveryScaleTheWindowMeets)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_BOXES_PROGRAM, BoxesId));
    Cells cells = Deal();
    ASSERT_NO_FATAL_FAILURE(PressAtCellEdges(cells));

    // To the output at scale 2: drawn anew there at once, the keyboard's
    // cursor too, and played there.
    ASSERT_NO_FATAL_FAILURE(Place(OnSecond));
    ASSERT_EQ(Scale(), 2);
    ASSERT_TRUE(Shows(cells));
    Compositor->Key("Right"); // shows the cursor, on the bottom-left cell
    ASSERT_TRUE(Shows(cells, CellPos{1, BoxesGame::Rows}));
    ASSERT_NO_FATAL_FAILURE(PressAtCellEdges(cells));

    // Its output's scale changed under it, from 2 to 1 and back.
    for (const int scale : {1, 2}) {
        Compositor->SetScale("HEADLESS-2", scale);
        ASSERT_EQ(Scale(), scale);
        ASSERT_TRUE(Shows(cells));
        ASSERT_NO_FATAL_FAILURE(PressAtCellEdges(cells));
    }
}

TEST_F(WaylandWindow, TheHoverCursorIsAHandOverGroupsAndStaysOneUnderTheLogosTooltip)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_BOXES_PROGRAM, BoxesId));
    const Cells cells = Deal();
    auto pointerAt = [&](QPointF at, const std::vector<QPoint>* unlike = nullptr) { return PointerAt(at, unlike); };
    const std::vector<QPoint> arrow = pointerAt(Client().topLeft() + Background);
    const std::vector<QPoint> hand = pointerAt(Client().topLeft() + LogoCentre, &arrow);
    ASSERT_LT(Overlap(arrow, hand), 0.5) << "no hand on the logo";

    std::optional<CellPos> group, single;
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            (GroupSizeAt(cells, {c, r}) >= 2 ? group : single) = CellPos{c, r};
    ASSERT_TRUE(group && single) << Picture(cells);
    for (const auto& [cell, wantHand] : {std::pair{*group, true}, std::pair{*single, false}}) {
        const std::vector<QPoint> shown = pointerAt(AtPixel(CellCentre(cell)), wantHand ? &arrow : &hand);
        EXPECT_EQ(Overlap(shown, hand) > Overlap(shown, arrow), wantHand)
            << "over (" << cell.Col << ", " << cell.Row << "): " << Overlap(shown, hand) << " like the hand, "
            << Overlap(shown, arrow) << " like the arrow";
    }

    // Over the logo until its tooltip shows, below the pointer: the pointer
    // above the tooltip stays as it was, the hand.
    const QPointF logo = Client().topLeft() + LogoCentre;
    pointerAt(logo, &arrow);
    Compositor->MoveTo(logo + QPointF(1, 1));
    const QRect around((logo + QPointF(1, 1)).toPoint() - QPoint(8, 8), QSize(200, 60));
    const QImage before = Compositor->Grab(around);
    int tooltipTop = -1;
    QImage after;
    EXPECT_TRUE(WaitUntil([&] {
        after = Compositor->Grab(around);
        return (tooltipTop = FirstChangedRow(before, after)) >= 0;
    })) << "no tooltip";
    EXPECT_GT(tooltipTop, 12) << "the tooltip shows over the pointer";
    EXPECT_TRUE(after.copy(0, 0, after.width(), tooltipTop) == before.copy(0, 0, before.width(), tooltipTop))
        << "the pointer changed when the tooltip showed";
}

TEST_F(WaylandWindow, TheLogoKeepsItsHandUnderItsTooltipWhenEnteredFromOutsideTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_BOXES_PROGRAM, BoxesId));
    const QPointF logo = Client().topLeft() + LogoCentre;
    // The arrow and the hand as the window shows them; then the pointer away,
    // and in from the left of the window as a hand moves a mouse, in small
    // steps, the last onto the logo, and held still there until its tooltip
    // shows below it.
    const std::vector<QPoint> arrow = PointerAt(Client().topLeft() + Background);
    const std::vector<QPoint> hand = PointerAt(logo, &arrow);
    ASSERT_LT(Overlap(arrow, hand), 0.5) << "no hand on the logo";
    const QRect around(logo.toPoint() - QPoint(8, 8), QSize(40, 40));
    Compositor->MoveTo(Parked);
    const QImage bareLogo = Compositor->Grab(around);
    std::vector<std::string> path;
    for (double x = Client().left() - 40; x < logo.x(); x += 4)
        path.insert(path.end(), {"move", std::to_string(x), std::to_string(logo.y())});
    path.insert(path.end(), {"move", std::to_string(logo.x()), std::to_string(logo.y())});
    Compositor->Pointer(path);

    // The tooltip: many pixels changed in a row below the pointer's.
    const QRect wide(logo.toPoint() - QPoint(8, 8), QSize(200, 60));
    const QImage before = Compositor->Grab(wide);
    int tooltipTop = -1;
    ASSERT_TRUE(WaitUntil([&] { return (tooltipTop = FirstChangedRow(before, Compositor->Grab(wide), 20)) >= 0; }))
        << "no tooltip";
    // Then, a few times over, the pointer above the tooltip is the hand.
    auto above = [&](std::vector<QPoint> pixels) {
        std::erase_if(pixels, [&](QPoint p) { return p.y() >= tooltipTop; });
        return pixels;
    };
    for (int reading = 0; reading < 5; ++reading) {
        std::this_thread::sleep_for(200ms);
        const std::vector<QPoint> shown = above(PointerPixels(Compositor->Grab(around), bareLogo));
        EXPECT_GT(Overlap(shown, above(hand)), Overlap(shown, above(arrow)))
            << "reading " << reading << ": " << Overlap(shown, above(hand)) << " like the hand, "
            << Overlap(shown, above(arrow)) << " like the arrow";
    }
}

TEST_F(WaylandWindow, NoDevicePixelOutsideTheBoardActsOnACell)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_BOXES_PROGRAM, BoxesId));
    Cells cells = Deal();
    for (const QPoint at : {OnFirst, OnSecond}) {
        ASSERT_NO_FATAL_FAILURE(Place(at));
        ASSERT_TRUE(Shows(cells));
        const QSize pixels = Pixels();
        // One device pixel outside each edge, beside a cell of that edge
        // whose group can be removed: no press there may act, nor the
        // pointer turn into the hand.
        std::vector<QPoint> outside;
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r) {
            const int y = CellPixels({1, r}, pixels).center().y();
            if (GroupSizeAt(cells, {1, r}) >= 2)
                outside.emplace_back(-1, y);
            if (GroupSizeAt(cells, {BoxesGame::Cols, r}) >= 2)
                outside.emplace_back(pixels.width(), y);
        }
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c) {
            const int x = CellPixels({c, 1}, pixels).center().x();
            if (GroupSizeAt(cells, {c, 1}) >= 2)
                outside.emplace_back(x, -1);
            if (GroupSizeAt(cells, {c, BoxesGame::Rows}) >= 2)
                outside.emplace_back(x, pixels.height());
        }
        ASSERT_FALSE(outside.empty()) << Picture(cells);
        // The first of them on each edge shows the arrow, not the hand of
        // the group beside it.
        const std::vector<Group> before = Groups(cells);
        ASSERT_FALSE(before.empty());
        const std::vector<QPoint> arrow = PointerAt(Client().topLeft() + Background);
        const std::vector<QPoint> hand = PointerAt(AtPixel(CellCentre(before.front().Cell, pixels)), &arrow);
        ASSERT_LT(Overlap(arrow, hand), 0.5) << "no hand over a group";
        std::vector<QPoint> edges;
        for (const QPoint pixel : outside)
            if (std::none_of(edges.begin(), edges.end(), [&](QPoint e) {
                    return (e.x() == pixel.x() && (e.x() < 0 || e.x() >= pixels.width())) ||
                           (e.y() == pixel.y() && (e.y() < 0 || e.y() >= pixels.height()));
                }))
                edges.push_back(pixel);
        for (const QPoint pixel : edges) {
            const std::vector<QPoint> shown = PointerAt(AtPixel(pixel));
            EXPECT_GT(Overlap(shown, arrow), Overlap(shown, hand))
                << "the hand at board pixel " << ::testing::PrintToString(pixel) << ", scale " << Scale();
        }
        for (const QPoint pixel : outside)
            Compositor->Click(AtPixel(pixel));
        // A press on the board after them: once it shows, those have had
        // their turn.
        cells = Press(cells, before.front().Cell);
        Compositor->Click(AtPixel(CellCentre(before.front().Cell, pixels)));
        Compositor->MoveTo(Parked);
        EXPECT_TRUE(Shows(cells)) << "presses one device pixel outside the board acted, at scale " << Scale() << ": "
                                  << ::testing::PrintToString(outside);
        if (Groups(cells).size() < 2)
            cells = Deal(cells);
    }
}

TEST_F(WaylandWindow, TheArrowKeysTurnTheSnake)
{
    ASSERT_NO_FATAL_FAILURE(Start(TIVARO_SNAKE_PROGRAM, SnakeId));
    const QRect board(Client().topLeft() + SnakeBoardOrigin, SnakeBoardPixels);
    auto shown = [&] { return Compositor->Grab(board); };

    // F2 starts a game, again until its food lies below the snake's row,
    // out of the way up.
    std::optional<SnakeGame> start;
    QImage first;
    for (int again = 0; again < 40 && !(start && start->FoodCell.Row > 9); ++again) {
        const QImage before = shown();
        Compositor->Key("F2");
        start.reset();
        ASSERT_TRUE(WaitUntil([&] {
            first = shown();
            const std::optional<CellPos> food = ReadFood(first);
            if (first == before || !food)
                return false;
            const Timeline right = PlaySnake(StartSnake(*food), KeepRight, SnakeBoardPixels);
            for (size_t k = 0; k < 3 && k < right.Pictures.size(); ++k)
                if (right.Pictures[k] == first)
                    start.emplace(right.States[0]);
            return start.has_value();
        })) << "no game started";
    }
    ASSERT_TRUE(start && start->FoodCell.Row > 9);

    std::vector<Timeline> turns;
    for (int32_t column = 8; column <= SnakeGame::Side; ++column)
        turns.push_back(PlaySnake(
            *start, [=](const SnakeGame& g) { return g.SnakeBody[1].Col < column ? HeadRight : HeadUp; },
            SnakeBoardPixels));
    Follower follower(std::move(turns));
    ASSERT_TRUE(follower.See(first));
    Compositor->Key("Up");
    EXPECT_TRUE(WaitUntil([&] {
        follower.See(shown());
        return follower.Line().States[follower.Position()].SnakeBody[1].Row < 9;
    })) << "the snake did not turn up: " << Describe(follower.Line().States[follower.Position()]);

    // Up to the wall and its message box, closed with Return. Then, the
    // game over, only a new ratio draws the board: on the output at scale
    // 2, the last snake again, at twice the pixels.
    ASSERT_TRUE(WaitUntil([&] { return !App->OtherWindows().empty(); })) << "no game-over box";
    Compositor->Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return App->OtherWindows().empty(); })) << "the box did not close";
    const SnakeGame& last = follower.Line().States.back();
    ASSERT_NO_FATAL_FAILURE(Place(OnSecond));
    const QImage picture = RenderSnake(last, SnakeBoardPixels * 2);
    QImage twice;
    EXPECT_TRUE(WaitUntil([&] {
        twice = Compositor->Grab(QRect(Client().topLeft() + SnakeBoardOrigin, SnakeBoardPixels), 2);
        return twice == picture;
    })) << Difference(twice, picture) << " for " << Describe(last);
}
