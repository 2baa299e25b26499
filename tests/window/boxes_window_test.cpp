// TivaroBoxes in a real window on a private X server, played with xdotool's
// mouse as a player would; every press is checked pixel by pixel against the
// game model and the game's own drawing.
#include "BoardPlay.h"
#include "FrontEnd.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "resources/logo.xpm"
#include "resources/padlock_glyph.xpm"
#include "resources/start_glyph.xpm"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>

using namespace tivaro;
using namespace tivaro::window;

namespace {

constexpr QPoint StarSBCentre{168 + 11, 16 + 11};
constexpr QPoint LogoCentre{72, 27};
constexpr QPoint Background{235, 62}; // bare sky blue, right of the buttons

// The rows of a menu's items as y offsets in the menu window, found in its
// picture: runs of rows with ink (text, arrows, check marks, a highlight)
// on the menu's background. A separator is too thin to count.
std::vector<int> MenuItemRows(const QImage& menu)
{
    std::map<QRgb, int> histogram;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x)
            ++histogram[menu.pixel(x, y)];
    const QRgb background =
        std::max_element(histogram.begin(), histogram.end(), [](auto a, auto b) { return a.second < b.second; })
            ->first;
    auto ink = [&](QRgb p) {
        const int distance = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                             std::abs(qBlue(p) - qBlue(background));
        return distance > 150;
    };
    std::vector<int> rows;
    int runStart = -1;
    const int margin = 4; // clear of the menu's frame
    for (int y = margin; y <= menu.height() - margin; ++y) {
        bool any = false; // and none on the last row, which ends a run
        if (y < menu.height() - margin)
            for (int x = margin; x < menu.width() - margin && !any; ++x)
                any = ink(menu.pixel(x, y));
        if (any && runStart < 0)
            runStart = y;
        if (!any && runStart >= 0) {
            if (y - runStart >= 5)
                rows.push_back((runStart + y - 1) / 2);
            runStart = -1;
        }
    }
    return rows;
}

// Where a speed button's glyph (the first of its strip) shows inside the
// button, with its olive background taken as see-through; none when it
// shows nowhere.
std::optional<QPoint> GlyphAt(const QImage& button, const char* const* strip)
{
    const QImage glyph = QImage(strip).copy(0, 0, 16, 16).convertToFormat(QImage::Format_RGB32);
    const QRgb seeThrough = glyph.pixel(0, 15);
    for (int dy = 0; dy + 16 <= button.height(); ++dy)
        for (int dx = 0; dx + 16 <= button.width(); ++dx) {
            bool all = true;
            for (int y = 0; y < 16 && all; ++y)
                for (int x = 0; x < 16 && all; ++x)
                    all = glyph.pixel(x, y) == seeThrough || glyph.pixel(x, y) == button.pixel(dx + x, dy + y);
            if (all)
                return QPoint(dx, dy);
        }
    return std::nullopt;
}

struct Menu {
    TopWindow Window;
    std::vector<int> Rows;
    QPoint Item(size_t index) const
    {
        return Window.Rect.topLeft() + QPoint(Window.Rect.width() / 2, Rows.at(index));
    }
};

} // namespace

class BoxesWindow : public FrontEndSuite {
protected:
    void SetUp() override
    {
        FrontEndSuite::SetUp();
        if (HasFatalFailure())
            return;
        App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    }

    QPoint OnScreen(CellPos cell) const { return App->ToScreen(BoardOrigin + CellCentre(cell)); }

    std::vector<TopWindow> Popups() const { return Server->Popups(); }

    std::optional<TopWindow> MessageBox() const { return MessageBoxTitled(BoxesTitle); }

    // Waits for a pop-up menu other than those in `known` to show `items` rows.
    Menu WaitForMenu(size_t items, const std::vector<TopWindow>& known = {})
    {
        Menu found;
        const bool shown = WaitUntil([&] {
            for (const TopWindow& w : Popups()) {
                if (std::any_of(known.begin(), known.end(), [&](const TopWindow& k) { return k.Id == w.Id; }))
                    continue;
                found = {w, MenuItemRows(Server->Grab(w.Rect))};
                if (found.Rows.size() == items)
                    return true;
            }
            return false;
        });
        if (!shown)
            throw std::runtime_error("no menu with " + std::to_string(items) + " items appeared (last seen: " +
                                     std::to_string(found.Rows.size()) + ")");
        return found;
    }

    // StarSB, clicked: the start menu opens at the pointer.
    Menu OpenStartMenu()
    {
        const QPoint at = App->ToScreen(StarSBCentre);
        Server->Click(at);
        Menu menu = WaitForMenu(2);
        EXPECT_EQ(menu.Window.Rect.topLeft(), at) << "the menu opens at the pointer";
        return menu;
    }

    // Escape, as often as menus are open (a submenu closes first).
    void CloseMenus()
    {
        for (size_t open = Popups().size(); open > 0; open = Popups().size()) {
            Server->Xdotool({"key", "Escape"});
            if (!WaitUntil([&] { return Popups().size() < open; }))
                throw std::runtime_error("Escape did not close the menu");
        }
    }

    // Waits for a freshly dealt board in `colours` colours, drawn exactly as
    // DrawBlockBoard draws it, and different from `previous` and from what
    // was shown before the choice (`before`, which a deal may take a moment
    // to replace).
    Cells WaitForDeal(int32_t colours, const std::optional<Cells>& previous, const std::optional<Cells>& before)
    {
        std::optional<Cells> cells;
        QImage shown;
        const bool dealt = WaitUntil([&] {
            shown = BoardShown();
            cells = CellsDrawnExactly(shown, MaxColours);
            return cells && (!previous || *cells != *previous) && (!before || *cells != *before);
        });
        if (!dealt) {
            SaveForInspection(shown, "deal");
            throw std::runtime_error("no new board was shown");
        }
        std::array<int32_t, MaxColours + 1> count{};
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                ++count[(*cells)[c][r]];
        EXPECT_EQ(count[0], 0) << "a dealt board is full";
        for (int32_t v = 1; v <= MaxColours; ++v) {
            if (v <= colours)
                EXPECT_GE(count[v], 2) << "colour " << v;
            else
                EXPECT_EQ(count[v], 0) << "colour " << v << " beyond the chosen " << colours;
        }
        return *cells;
    }

    Cells StartGame(int32_t colours, const std::optional<Cells>& previous = std::nullopt)
    {
        const std::optional<Cells> before = ReadCells(BoardShown(), MaxColours);
        const Menu menu = OpenStartMenu();
        Server->Click(menu.Item(0)); // 开始游戏
        return WaitForDeal(colours, previous, before);
    }

    Cells ChooseColours(int32_t colours, const std::optional<Cells>& previous = std::nullopt)
    {
        const std::optional<Cells> before = ReadCells(BoardShown(), MaxColours);
        const Menu menu = OpenStartMenu();
        Server->Click(menu.Item(1)); // 设定颜色数
        const Menu counts = WaitForMenu(8, {menu.Window});
        Server->Click(counts.Item(static_cast<size_t>(colours - 2)));
        return WaitForDeal(colours, previous, before);
    }

    // Presses a group with a real click; the board must then show what the
    // model predicts. When the game ends, the message box must appear, and
    // is closed with Return; its text is not read.
    // pixel: where in the board image, by default the cell's middle.
    void Play(Cells& cells, CellPos cell, int button = 1, std::optional<QPoint> pixel = std::nullopt)
    {
        ASSERT_GE(GroupSizeAt(cells, cell), 2);
        const QPoint at = pixel.value_or(CellCentre(cell));
        ASSERT_TRUE(CellPixels(cell).contains(at));
        const Cells expected = Press(cells, cell);
        const QImage picture = Render(expected);
        Server->Click(App->ToScreen(BoardOrigin + at), button);
        if (Groups(expected).empty()) {
            std::optional<TopWindow> box;
            ASSERT_TRUE(WaitUntil([&] { return (box = MessageBox()).has_value(); }))
                << "no message box after the last group\n" << Picture(expected);
            if (Win32) {
                const std::string message = Cleared(expected) ? "挑战成功，好棒！" : "挑战失败，游戏结束！";
                EXPECT_EQ(ControlTexts(BoxesTitle), (std::vector<std::string>{"OK", message}));
            }
            // Windows: a click on its OK button, which must not go to the
            // board that took the mouse on the press.
            if (Win32)
                Server->Click({box->Rect.center().x(), box->Rect.bottom() - 20});
            else
                Server->Key(box->Id, "Return");
            ASSERT_TRUE(WaitUntil([&] { return !Server->Visible(box->Id); })) << "the message box did not close";
        }
        QImage shown;
        const bool same = WaitUntil([&] {
            shown = BoardShown();
            return Difference(shown, picture).empty();
        });
        if (!same)
            SaveForInspection(shown, "press");
        ASSERT_TRUE(same) << "after a press on (" << cell.Col << ", " << cell.Row
                          << "): " << Difference(shown, picture) << (MessageBox() ? " (a message box is open)" : "")
                          << "\nbefore:\n"
                          << Picture(cells) << "expected:\n"
                          << Picture(expected);
        EXPECT_FALSE(MessageBox()) << (Groups(expected).empty() ? "a second message box" : "a message box too early");
        cells = expected;
    }

    // After the end: presses on blocks, on the top-right cell and with the
    // right button change nothing and show no message.
    void ExpectBoardFrozen(const Cells& cells)
    {
        std::vector<CellPos> targets;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = BoxesGame::Rows; r >= 1 && targets.size() < 24; --r)
                if (cells[c][r] != 0)
                    targets.push_back({c, r});
        targets.push_back({BoxesGame::Cols, 1});
        for (const CellPos cell : targets)
            Server->Click(OnScreen(cell));
        Server->Click(OnScreen(targets.front()), 3);
        // The start menu opening shows the presses before it were handled.
        OpenStartMenu();
        CloseMenus();
        EXPECT_FALSE(MessageBox()) << "a press after the end showed a message";
        ExpectBoardShows(cells, "a press after the end changed the board");
    }

    // Waits, as the menu may have lain over the board's top row, and the
    // window repaints what it uncovered in its own time.
    void ExpectBoardShows(const Cells& cells, const std::string& what)
    {
        const QImage picture = Render(cells);
        QImage shown;
        EXPECT_TRUE(WaitUntil([&] { return Difference(shown = BoardShown(), picture).empty(); }))
            << what << ": " << Difference(shown, picture) << "\nexpected:\n"
            << Picture(cells);
    }

    // Into the working folder (the build's), named in the test's output.
    static void SaveForInspection(const QImage& image, const std::string& what)
    {
        const std::string path = (std::filesystem::current_path() / ("boxes_window_test-" + std::string(Name) + "-" + what + ".png")).string();
        if (!image.isNull() && image.save(QString::fromStdString(path)))
            std::cerr << "saved what was shown: " << path << "\n";
    }

    void SaveScreenshot() const
    {
        const char* dir = std::getenv("TIVARO_SCREENSHOT_DIR");
        if (!dir || !*dir)
            return;
        const QString path = QString::fromLocal8Bit(dir) + (Win32 ? QStringLiteral("/tivaroboxes-win32.png") : QStringLiteral("/tivaroboxes.png"));
        EXPECT_TRUE(Server->Grab(App->Rect()).save(path)) << path.toStdString();
    }
};

TEST_F(BoxesWindow, StartMenuDealsAFiveColourBoardDrawnExactly)
{
    EXPECT_EQ(App->Rect(), QRect(ClientOrigin(), QSize(243, 420))) << "client area and place";
    // Until the first start the sky-blue instructions panel covers the
    // board, also after the menu was opened and dismissed.
    const QPoint middle(BoardPixels.width() / 2, BoardPixels.height() / 2);
    auto panelShown = [&] { return BoardShown().pixel(middle) == qRgb(166, 202, 240); };
    EXPECT_TRUE(WaitUntil(panelShown));
    OpenStartMenu();
    CloseMenus();
    EXPECT_TRUE(panelShown());

    const Cells first = StartGame(5);
    // Another start deals anew: a running game is simply replaced.
    StartGame(5, first);
}

TEST_F(BoxesWindow, TheWindowShowsItsBackgroundLogoAndGlyphs)
{
    Server->MoveTo({5, 5}); // no button raised under the pointer
    const QImage client = Server->Grab(App->Rect());
    for (const QPoint clear : {Background, QPoint(8, 200), QPoint(234, 200), QPoint(120, 414), QPoint(160, 5)})
        EXPECT_EQ(QColor(client.pixel(clear)), QColor(166, 202, 240)) << clear.x() << "," << clear.y();
    const QImage logo = QImage(logo_xpm).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(client.copy(0, 0, 145, 55), logo) << "the logo, pixel for pixel";
    EXPECT_TRUE(GlyphAt(client.copy(168, 16, 23, 22), start_glyph_xpm)) << "the play sign";
    EXPECT_TRUE(GlyphAt(client.copy(192, 16, 23, 22), padlock_glyph_xpm)) << "the padlock";
    if (HasFailure())
        SaveForInspection(client, "window");
}

TEST_F(BoxesWindow, TooltipsShowAndThePromotionsRunsOverSeveralLines)
{
    std::vector<TopWindow> tips;
    Server->Click(App->ToScreen(Background)); // Qt shows tooltips in the active window only
    Server->MoveTo(App->ToScreen(StarSBCentre));
    ASSERT_TRUE(WaitUntil([&] { return !(tips = Popups()).empty(); })) << "no tooltip over the start button";
    const int oneLine = tips.front().Rect.height();
    Server->MoveTo(App->ToScreen({192 + 11, 16 + 11}));
    EXPECT_TRUE(WaitUntil([&] {
        tips = Popups();
        return !tips.empty() && tips.front().Rect.height() > 3 * oneLine;
    })) << "the promotion's tooltip is not several lines high";
    Server->MoveTo({5, 5});
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); })) << "the tooltip stays after the pointer left";
}

TEST_F(BoxesWindow, EachColourCountDealsItsColoursAndEveryButtonPlays)
{
    std::optional<Cells> previous;
    for (int32_t colours = 2; colours <= 9; ++colours) {
        Cells cells = ChooseColours(colours, previous); // checks the colours dealt
        previous = cells;
        const std::vector<Group> groups = Groups(cells);
        if (groups.empty())
            continue;
        // Left, middle and right in turn.
        ASSERT_NO_FATAL_FAILURE(Play(cells, groups.back().Cell, 1 + colours % 3));
    }
}

TEST_F(BoxesWindow, PlayedToALossTheBoardThenStaysAsItIs)
{
    std::mt19937 choose(20240601);
    std::optional<Cells> previous;
    for (int deal = 0; deal < 5; ++deal) {
        Cells cells = StartGame(5, previous);
        previous = cells;
        int presses = 0;
        for (std::vector<Group> groups = Groups(cells); !groups.empty(); groups = Groups(cells)) {
            // Any cell of any group; its middle or one of its corners in
            // turn, which pins the pixel-to-cell mapping at cell edges; now
            // and then the right or the middle button.
            auto any = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(choose); };
            const std::vector<CellPos> group = GroupAt(cells, groups[any(groups.size())].Cell);
            const CellPos cell = group[any(group.size())];
            const QRect area = CellPixels(cell);
            const std::array<QPoint, 5> spots{area.center(), area.topLeft(), area.topRight(), area.bottomLeft(),
                                              area.bottomRight()};
            const int button = presses % 7 == 5 ? 3 : presses % 7 == 6 ? 2 : 1;
            ASSERT_NO_FATAL_FAILURE(Play(cells, cell, button, spots[static_cast<size_t>(presses % 5)]));
            if (++presses == 6)
                SaveScreenshot();
        }
        if (Cleared(cells))
            continue; // a rare win: deal again for a loss
        ExpectBoardFrozen(cells);
        return;
    }
    FAIL() << "five deals were all won";
}

TEST_F(BoxesWindow, TwoColoursAreWonAndTheBoardEndsWhite)
{
    Cells cells = ChooseColours(2);
    const std::optional<std::vector<CellPos>> win = WinnableDeal(cells, [&](Cells& dealt) {
        dealt = StartGame(2, dealt); // keeps the chosen count
        return true;
    });
    ASSERT_TRUE(win) << "no winnable deal found";
    for (const CellPos cell : *win)
        ASSERT_NO_FATAL_FAILURE(Play(cells, cell));

    const QImage board = BoardShown();
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            const bool frame = x == 0 || y == 0 || x == board.width() - 1 || y == board.height() - 1;
            ASSERT_EQ(QColor(board.pixel(x, y)), frame ? QColor(Qt::black) : QColor(Qt::white))
                << "at (" << x << ", " << y << ")";
        }
    ExpectBoardFrozen(cells);
    // Choosing a count, even the checked one, leaves the end with a new game.
    ChooseColours(2, cells);
}

TEST_F(BoxesWindow, PointerIsAHandExactlyOverRemovableGroups)
{
    Cells cells = StartGame(5);
    // The two cursors as the window shows them elsewhere: the arrow on its
    // bare background, the hand on the logo.
    Server->MoveTo({5, 5});
    const CursorImage root = Server->Cursor();
    Server->MoveTo(App->ToScreen(Background));
    ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() != root; }));
    const CursorImage arrow = Server->Cursor();
    Server->MoveTo(App->ToScreen(LogoCentre));
    ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() != arrow; }));
    const CursorImage hand = Server->Cursor();

    // A press whose group leaves no group under the pointer: the cursor
    // follows the settled board back to the arrow.
    std::optional<CellPos> pressed;
    for (int32_t c = 1; c <= BoxesGame::Cols && !pressed; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows && !pressed; ++r)
            if (GroupSizeAt(cells, {c, r}) >= 2 && GroupSizeAt(Press(cells, {c, r}), {c, r}) < 2)
                pressed = CellPos{c, r};
    ASSERT_TRUE(pressed) << Picture(cells);
    std::optional<CellPos> single;
    for (int32_t c = 1; c <= BoxesGame::Cols && !single; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows && !single; ++r)
            if (GroupSizeAt(cells, {c, r}) == 1)
                single = CellPos{c, r};

    // Alternate so that every check waits for a change.
    for (int round = 0; round < 2 && single; ++round) {
        Server->MoveTo(OnScreen(*pressed));
        ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() == hand; })) << "over a group, round " << round;
        Server->MoveTo(OnScreen(*single));
        ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() == arrow; })) << "over a lone block, round " << round;
    }
    Server->MoveTo(OnScreen(*pressed));
    ASSERT_TRUE(WaitUntil([&] { return Server->Cursor() == hand; }));
    ASSERT_NO_FATAL_FAILURE(Play(cells, *pressed));
    EXPECT_TRUE(WaitUntil([&] { return Server->Cursor() == arrow; })) << "after the press";
}

TEST_F(BoxesWindow, TheBackAndForwardButtonsLeaveTheBoardAlone)
{
    const Cells cells = StartGame(5);
    const std::vector<Group> groups = Groups(cells);
    ASSERT_FALSE(groups.empty());
    for (int button : {8, 9})
        Server->Click(OnScreen(groups.front().Cell), button);
    // The start menu opening shows the presses before it were handled.
    OpenStartMenu();
    CloseMenus();
    ExpectBoardShows(cells, "the back or forward button");
}

TEST_F(BoxesWindow, ADoubleClickIsTwoPresses)
{
    // A cell that lies in a group after one press and after two: a third
    // press from the double click would show.
    std::optional<Cells> previous;
    for (int deal = 0; deal < 5; ++deal) {
        const Cells cells = StartGame(5, previous);
        previous = cells;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c) {
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r) {
                const CellPos cell{c, r};
                if (GroupSizeAt(cells, cell) < 2)
                    continue;
                const Cells once = Press(cells, cell);
                const Cells twice = Press(once, cell);
                if (GroupSizeAt(once, cell) < 2 || GroupSizeAt(twice, cell) < 2 || Groups(twice).empty())
                    continue;
                Server->DoubleClick(OnScreen(cell));
                QImage shown;
                EXPECT_TRUE(WaitUntil([&] { return Difference(shown = BoardShown(), Render(twice)).empty(); }))
                    << Difference(shown, Render(twice)) << "\nbefore:\n"
                    << Picture(cells) << "expected:\n"
                    << Picture(twice);
                OpenStartMenu(); // the presses before it are handled
                CloseMenus();
                ExpectBoardShows(twice, "a third press");
                return;
            }
        }
    }
    FAIL() << "no deal had a cell for two presses";
}
