// TivaroBoxes at the display scales players use: Qt told by QT_SCALE_FACTOR,
// by QT_SCREEN_SCALE_FACTORS or by the X server's Xft.dpi; Windows by the
// prefix's dots per inch. Every device pixel of the board acts on the cell
// that the board's geometry puts there, for the hover cursor (every pixel
// across the board and down it) and for a press (the pixels around each
// cell's edges, where a position rounded on its way can tip over); and the
// speed buttons' glyphs are enlarged pixel for pixel, no colour blended.
#include "BoardPlay.h"
#include "FrontEnd.h"
#include "XSession.h"

#include "resources/padlock_glyph.xpm"
#include "resources/start_glyph.xpm"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

using namespace tivaro;
using namespace tivaro::window;

namespace {

constexpr QPoint LogoCentre{72, 27};
constexpr QPoint Background{235, 62}; // bare sky blue, right of the buttons
constexpr QRgb SkyBlue = qRgb(166, 202, 240);
constexpr int32_t Cols = BoxesGame::Cols;
constexpr int32_t Rows = BoxesGame::Rows;

struct Scaling {
    int Dpi;           // 120 dots per inch: a scale of 1.25
    const char* Means; // how the program is told
};

void PrintTo(const Scaling& scaling, std::ostream* out) { *out << scaling.Means << " " << scaling.Dpi; }

std::string NameOf(const ::testing::TestParamInfo<Scaling>& info)
{
    std::string name;
    for (const char* c = info.param.Means; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + std::to_string(info.param.Dpi);
}

#if defined(TIVARO_WIN32_FRONT_END)
const Scaling Scalings[] = {{120, "LogPixels"}, {168, "LogPixels"}};
#else
const Scaling Scalings[] = {{120, "QT_SCALE_FACTOR"},         {144, "QT_SCALE_FACTOR"}, {168, "QT_SCALE_FACTOR"},
                            {192, "QT_SCALE_FACTOR"},         {144, "QT_SCREEN_SCALE_FACTORS"},
                            {120, "Xft.dpi"},                 {144, "Xft.dpi"}};
#endif

// A length of the 96-dpi layout at this scale, rounded as both front ends
// round them (Windows' MulDiv, Qt's qRound of the scaled size).
int Scaled(int length, int dpi) { return int(std::lround(length * dpi / 96.0)); }

// The cell the board's geometry gives a device pixel on one axis.
int32_t CellOf(int pixel, int cells, int pixels) { return int32_t(int64_t{pixel} * cells / pixels + 1); }

// The neighbour across the cell edge nearer to pixel: the cell a position
// rounded by less than a pixel could wrongly land on. 0 or cells + 1: none.
int32_t NeighbourOf(int pixel, int cells, int pixels)
{
    const int32_t cell = CellOf(pixel, cells, pixels);
    const double from = double(cell - 1) * pixels / cells, to = double(cell) * pixels / cells;
    return pixel + 0.5 - from < to - pixel - 0.5 ? cell - 1 : cell + 1;
}

bool Removable(const Cells& cells, CellPos cell)
{
    return cell.Col >= 1 && cell.Col <= Cols && cell.Row >= 1 && cell.Row <= Rows && GroupSizeAt(cells, cell) >= 2;
}

// The speed button's first glyph enlarged to side x side pixels as the
// Windows programs enlarge it: source pixel x * 16 div side; the strip's
// see-through olive stays as it is.
QImage Enlarged(const char* const* strip, int side)
{
    const QImage glyph = QImage(strip).copy(0, 0, 16, 16).convertToFormat(QImage::Format_RGB32);
    QImage out(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.setPixel(x, y, glyph.pixel(x * 16 / side, y * 16 / side));
    return out;
}

// One way across the board: along the columns (across) or down the rows.
struct Axis {
    bool Across;
    QSize Pixels;
    int Length = Across ? Pixels.width() : Pixels.height();
    int32_t Cells = Across ? Cols : Rows;
    int32_t Others = Across ? Rows : Cols;

    std::string Name() const { return Across ? "x " : "y "; }
    CellPos At(int32_t along, int32_t other) const { return Across ? CellPos{along, other} : CellPos{other, along}; }
    // Pixel p on this axis, in the middle of target on the other.
    QPoint Pixel(int p, CellPos target) const
    {
        const QPoint centre = CellPixels(target, Pixels).center();
        return Across ? QPoint(p, centre.y()) : QPoint(centre.x(), p);
    }
};

} // namespace

class DisplayScaleWindow : public FrontEndSuite, public ::testing::WithParamInterface<Scaling> {
protected:
    // Room for a window of 465 x 805 at (532, 157).
    static void SetUpTestSuite() { StartSuite(QSize(1600, 1200)); }

    void TearDown() override
    {
        FrontEndSuite::TearDown();
        if (Server)
            Server->SetResources({});
    }

    int Dpi() const { return GetParam().Dpi; }
    QPoint At(QPoint layout) const { return {Scaled(layout.x(), Dpi()), Scaled(layout.y(), Dpi())}; }

    void Start()
    {
        const std::string means = GetParam().Means;
#if defined(TIVARO_WIN32_FRONT_END)
        App = StartProgramAtDpi(TIVARO_BOXES_PROGRAM, BoxesCaption, Dpi());
#else
        if (means == "QT_SCALE_FACTOR") {
            App = StartProgramAtDpi(TIVARO_BOXES_PROGRAM, BoxesCaption, Dpi());
        } else {
            ProgramOptions options;
            if (means == "Xft.dpi")
                Server->SetResources("Xft.dpi:\t" + std::to_string(Dpi()) + "\n");
            else
                options.Env[means] = QString::number(Dpi() / 96.0).toStdString();
            App = std::make_unique<Program>(*Server, TIVARO_BOXES_PROGRAM, BoxesCaption, options);
        }
#endif
        ASSERT_EQ(App->Rect().size(), QSize(Scaled(243, Dpi()), Scaled(420, Dpi())))
            << means << " " << Dpi() << ": the window is not at that scale";
        Pixels = QSize(Scaled(BoardPixels.width(), Dpi()), Scaled(BoardPixels.height(), Dpi()));
        Board = QRect(App->Rect().topLeft() + At(BoardOrigin), Pixels);
    }

    QImage Shown() const { return Server->Grab(Board); }

    // The two cursors as the window shows them: the arrow on its bare
    // background, the hand on the logo; each once it has settled (a program
    // just started may show another for a moment).
    void ReadCursors()
    {
        ArrowAt = App->Rect().topLeft() + At(Background);
        HandAt = App->Rect().topLeft() + At(LogoCentre);
        auto settled = [&](QPoint at, const CursorImage& before) {
            Server->MoveTo(at);
            CursorImage now;
            EXPECT_TRUE(WaitUntil([&] {
                now = Server->Cursor();
                std::this_thread::sleep_for(200ms);
                return now != before && Server->Cursor() == now;
            }));
            return now;
        };
        Server->MoveTo({5, 5});
        Arrow = settled(ArrowAt, Server->Cursor());
        Hand = settled(HandAt, Arrow);
        ASSERT_EQ(settled(ArrowAt, Hand), Arrow) << "the arrow changed";
    }
    bool Showing(bool hand, std::chrono::milliseconds timeout)
    {
        return WaitUntil([&] { return Server->Cursor() == (hand ? Hand : Arrow); }, timeout, 1ms);
    }

    // F2 deals a new board: waits for it, drawn exactly.
    Cells Deal(const std::optional<Cells>& previous = std::nullopt)
    {
        Server->Key(App->Window(), "F2");
        std::optional<Cells> cells;
        QImage shown;
        const bool dealt = WaitUntil([&] {
            shown = Shown();
            cells = CellsDrawnExactly(shown, MaxColours, Pixels);
            return cells && cells != previous;
        });
        if (!dealt)
            throw std::runtime_error("no new board was shown: " + WhyNotDrawnExactly(shown, MaxColours, Pixels));
        return *cells;
    }

    QSize Pixels;
    QRect Board; // on the screen
    QPoint ArrowAt, HandAt;
    CursorImage Arrow, Hand;
};

TEST_P(DisplayScaleWindow, TheGlyphsAreEnlargedPixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Server->MoveTo({5, 5}); // no button raised under the pointer
    const int side = Scaled(16, Dpi());
    for (const auto& [left, strip, what] : {std::tuple{168, start_glyph_xpm, "the play sign"},
                                            std::tuple{192, padlock_glyph_xpm, "the padlock"}}) {
        // The button with a pixel of the background around it.
        const QRect button = QRect(App->Rect().topLeft() + At({left, 16}), App->Rect().topLeft() + At({left + 23, 38}))
                                 .adjusted(-1, -1, 0, 0);
        const QImage glyph = Enlarged(strip, side);
        const QRgb seeThrough = glyph.pixel(0, side - 1);
        std::set<QRgb> allowed{SkyBlue};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (glyph.pixel(x, y) != seeThrough)
                    allowed.insert(glyph.pixel(x, y));
        QImage shown;
        auto enlarged = [&] {
            shown = Server->Grab(button);
            for (int dy = 0; dy + side <= shown.height(); ++dy)
                for (int dx = 0; dx + side <= shown.width(); ++dx) {
                    bool all = true;
                    for (int y = 0; y < side && all; ++y)
                        for (int x = 0; x < side && all; ++x)
                            all = glyph.pixel(x, y) == seeThrough || glyph.pixel(x, y) == shown.pixel(dx + x, dy + y);
                    if (all)
                        return true;
                }
            return false;
        };
        EXPECT_TRUE(WaitUntil(enlarged)) << what << ": not shown enlarged to " << side << " x " << side;
        std::set<QRgb> colours;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                colours.insert(shown.pixel(x, y));
        std::cout << what << " at " << Dpi() << " dpi: " << colours.size() << " colours\n";
        EXPECT_EQ(colours.size(), allowed.size()) << what << ": colours blended in";
    }
}

TEST_P(DisplayScaleWindow, EveryDevicePixelActsOnTheCellShownThere)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Cells cells = Deal();

    ASSERT_NO_FATAL_FAILURE(ReadCursors());
    bool handShown = true;

    // Every device pixel across the board and down it, each on a row or
    // column where the cell it must act on and the neighbour it could tip
    // over to want different cursors (and, where it can, the other cursor
    // than the one shown, so that no move is needed in between).
    std::vector<std::string> hoverFaults;
    for (const Axis& axis : {Axis{true, Pixels}, Axis{false, Pixels}}) {
        for (int p = 0; p < axis.Length; ++p) {
            const int32_t cell = CellOf(p, axis.Cells, axis.Length), neighbour = NeighbourOf(p, axis.Cells, axis.Length);
            int32_t line = 1; // where no line tells them apart, any: the pixel is checked all the same
            bool told = false;
            for (int32_t other = 1; other <= axis.Others; ++other) {
                const bool wanted = Removable(cells, axis.At(cell, other));
                if (wanted != Removable(cells, axis.At(neighbour, other)) && (!told || wanted != handShown)) {
                    line = other;
                    told = true;
                }
            }
            const CellPos target = axis.At(cell, line);
            const bool wantHand = Removable(cells, target);
            if (wantHand == handShown) {
                Server->WarpTo(wantHand ? ArrowAt : HandAt);
                ASSERT_TRUE(Showing(!wantHand, PatientTimeout));
            }
            Server->WarpTo(Board.topLeft() + axis.Pixel(p, target));
            if (Showing(wantHand, 2s)) {
                handShown = wantHand;
            } else {
                hoverFaults.push_back(axis.Name() + std::to_string(p));
                handShown = Server->Cursor() == Hand;
            }
        }
    }
    EXPECT_TRUE(hoverFaults.empty()) << "the hover cursor of the wrong cell at " << Dpi()
                                     << " dpi, board pixels: " << ::testing::PrintToString(hoverFaults);

    // Presses at the pixels around every edge between cells and at the
    // board's own edges, each on a row or column where that cell's group
    // does not reach the neighbour: a batch of clicks per edge, then the
    // board must show what the model says of them all.
    std::vector<std::string> pressFaults;
    for (const Axis& axis : {Axis{true, Pixels}, Axis{false, Pixels}}) {
        std::vector<std::vector<int>> batches{{0, 1}};
        for (int32_t edge = 1; edge < axis.Cells; ++edge) {
            const double at = double(edge) * axis.Length / axis.Cells;
            batches.emplace_back();
            for (int p = int(std::floor(at)) - 1; p <= int(std::ceil(at)) + 1; ++p)
                batches.back().push_back(p);
        }
        batches.push_back({axis.Length - 2, axis.Length - 1});
        for (const std::vector<int>& batch : batches) {
            Cells expected = cells;
            std::vector<std::string> clicks;
            for (int deals = 0; clicks.size() < 7 * batch.size(); ++deals) {
                ASSERT_LT(deals, 20) << "no board had groups for pixels " << ::testing::PrintToString(batch);
                if (deals > 0)
                    expected = cells = Deal(cells);
                clicks.clear();
                for (const int p : batch) {
                    const int32_t cell = CellOf(p, axis.Cells, axis.Length);
                    const int32_t neighbour = NeighbourOf(p, axis.Cells, axis.Length);
                    std::optional<CellPos> target;
                    for (int32_t other = 1; other <= axis.Others && !target; ++other) {
                        const CellPos candidate = axis.At(cell, other);
                        if (!Removable(expected, candidate) || Groups(Press(expected, candidate)).empty())
                            continue;
                        const std::vector<CellPos> group = GroupAt(expected, candidate);
                        if (std::find(group.begin(), group.end(), axis.At(neighbour, other)) == group.end())
                            target = candidate;
                    }
                    if (!target)
                        break;
                    const QPoint at = Board.topLeft() + axis.Pixel(p, *target);
                    clicks.insert(clicks.end(), {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
                                                 "--delay", "0", "1"});
                    expected = Press(expected, *target);
                }
            }
            ASSERT_EQ(Server->Xdotool(clicks).ExitCode, 0);
            const QImage picture = Render(expected, Pixels);
            QImage shown;
            if (WaitUntil([&] { return Difference(shown = Shown(), picture).empty(); }, 3s, 1ms)) {
                cells = expected;
                continue;
            }
            pressFaults.push_back(axis.Name() + std::to_string(batch.front()) + ".." + std::to_string(batch.back()));
            // Play on from what it did instead.
            const std::optional<Cells> now = ReadCells(shown, MaxColours, Pixels);
            ASSERT_TRUE(now && !Groups(*now).empty()) << pressFaults.back() << ": the board is lost";
            cells = *now;
        }
    }
    EXPECT_TRUE(pressFaults.empty()) << "presses on the wrong cells at " << Dpi()
                                     << " dpi, board pixels: " << ::testing::PrintToString(pressFaults);
}

TEST_P(DisplayScaleWindow, NoDevicePixelOutsideTheBoardActsOnACell)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Cells cells = Deal();
    ASSERT_NO_FATAL_FAILURE(ReadCursors());

    // The device pixels one outside each edge, beside each cell of the edge
    // whose group can be removed: from the hand on that cell's edge pixel,
    // one pixel out must show the arrow, and a press there remove nothing.
    struct Beyond {
        QPoint Outside, Inside; // board pixels
        CellPos Cell;
    };
    std::vector<Beyond> beyond;
    for (int32_t r = 1; r <= Rows; ++r) {
        const int y = CellPixels({1, r}, Pixels).center().y();
        beyond.push_back({{-1, y}, {0, y}, {1, r}});
        beyond.push_back({{Pixels.width(), y}, {Pixels.width() - 1, y}, {Cols, r}});
    }
    for (int32_t c = 1; c <= Cols; ++c) {
        const int x = CellPixels({c, 1}, Pixels).center().x();
        beyond.push_back({{x, -1}, {x, 0}, {c, 1}});
        beyond.push_back({{x, Pixels.height()}, {x, Pixels.height() - 1}, {c, Rows}});
    }
    auto name = [](QPoint p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; };
    std::erase_if(beyond, [&](const Beyond& b) { return !Removable(cells, b.Cell); });
    ASSERT_FALSE(beyond.empty()) << "no edge cell had a group:\n" << Picture(cells);
    std::vector<std::string> handFaults;
    for (const Beyond& b : beyond) {
        Server->WarpTo(Board.topLeft() + b.Inside);
        ASSERT_TRUE(Showing(true, PatientTimeout)) << "no hand at board pixel " << name(b.Inside);
        Server->WarpTo(Board.topLeft() + b.Outside);
        if (!Showing(false, 2s))
            handFaults.push_back(name(b.Outside));
    }
    for (const Beyond& b : beyond)
        Server->Click(Board.topLeft() + b.Outside);
    // A press on the board after them all: once it shows, the presses
    // outside have had their turn, and must have changed nothing.
    const std::vector<Group> groups = Groups(cells);
    ASSERT_FALSE(groups.empty());
    const Cells expected = Press(cells, groups.front().Cell);
    Server->Click(Board.topLeft() + CellCentre(groups.front().Cell, Pixels));
    const QImage picture = Render(expected, Pixels);
    QImage shown;
    EXPECT_TRUE(WaitUntil([&] { return Difference(shown = Shown(), picture).empty(); }))
        << "presses outside the board acted at " << Dpi() << " dpi: " << Difference(shown, picture);
    EXPECT_TRUE(handFaults.empty()) << "the hand outside the board at " << Dpi()
                                    << " dpi, board pixels: " << ::testing::PrintToString(handFaults);
}

INSTANTIATE_TEST_SUITE_P(Scales, DisplayScaleWindow, ::testing::ValuesIn(Scalings), NameOf);
