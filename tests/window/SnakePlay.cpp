/*
 * Reads the food from a grab of the snake board, plays the game ahead on the model into timelines
 * of states and pictures, and checks that the screen moves along them. WaitForStart finds the food
 * and the start picture; timelines from PlaySnake go into a Follower, and Follow feeds it grabs
 * until something ends the watch. Pictures[i] shows States[i], so a position found by picture also
 * names the model state for a fault message. Pictures are compared whole, so they must be rendered
 * at the size of the grab.
 */
#include "SnakePlay.h"

#include "BoardPlay.h"
#include "qt/QtPixels.h"
#include "snake/SnakeDrawing.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tivaro::window {

namespace {

constexpr BoardSize Side{SnakeGame::Side, SnakeGame::Side};

// Empty when both agree outside `covered`, else what differs.
std::string DifferenceOutside(const QImage& shown, const QImage& expected, QRect covered)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    int64_t count = 0;
    std::ostringstream first;
    // An empty covered rectangle contains no point, so then the whole board is compared. The mask
    // drops alpha, and count++ runs just for pixels that differ.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!covered.contains(x, y) && (shown.pixel(x, y) & 0xFFFFFFu) != (expected.pixel(x, y) & 0xFFFFFFu) &&
                count++ == 0)
                first << "first at (" << x << ", " << y << ")";
    return count == 0 ? std::string{} : std::to_string(count) + " pixels differ, " + first.str();
}

} // namespace

SnakeGame SnakeAt(const std::vector<CellPos>& body, CellPos food, int32_t direction)
{
    static ScriptedRandom unused;
    SnakeGame game(unused);
    // The model counts the body from 1: body[0], the head, goes to SnakeBody[1].
    for (size_t k = 0; k < body.size(); ++k)
        game.SnakeBody[k + 1] = body[k];
    game.SnakeLength = static_cast<int32_t>(body.size());
    game.FoodCell = food;
    game.Direction = direction;
    return game;
}

SnakeGame StartSnake(CellPos food) { return SnakeAt({{8, 9}, {7, 9}, {6, 9}}, food); }

QRect SnakeCellPixels(CellPos cell, QSize pixels)
{
    const PixelRect rect = CellRect(Side, cell, pixels.width(), pixels.height());
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

std::optional<CellPos> ReadFood(const QImage& picture)
{
    const QRgb yellow = qRgb(BlockColours[1].R, BlockColours[1].G, BlockColours[1].B);
    std::optional<CellPos> food;
    for (int32_t c = 1; c <= Side.Cols; ++c)
        for (int32_t r = 1; r <= Side.Rows; ++r)
            if ((picture.pixel(SnakeCellPixels({c, r}, picture.size()).center()) | 0xFF000000u) == yellow) {
                // With a second yellow middle there is no telling which is the food, so the result
                // is none rather than the first.
                if (food)
                    return std::nullopt;
                food = CellPos{c, r};
            }
    return food;
}

QImage RenderSnake(const SnakeGame& game, QSize pixels)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::magenta); // the drawing must cover every pixel
    Canvas canvas(PixelsOf(image));
    DrawSnakeBoard(canvas, game);
    return image;
}

std::string Describe(const SnakeGame& game)
{
    std::ostringstream text;
    text << "snake";
    for (int32_t k = 1; k <= game.SnakeLength; ++k)
        text << " (" << game.SnakeBody[k].Col << ", " << game.SnakeBody[k].Row << ")";
    text << ", food (" << game.FoodCell.Col << ", " << game.FoodCell.Row << ")";
    return text.str();
}

Timeline PlaySnake(const SnakeGame& start, const std::function<int32_t(const SnakeGame&)>& heading, QSize pixels)
{
    Timeline line;
    line.States.push_back(start);
    // 256 cells: no game lasts longer without eating.
    for (int step = 0; step < 300; ++step) {
        const SnakeGame& now = line.States.back();
        line.Pictures.push_back(RenderSnake(now, pixels));
        // The step is tried on a copy, so one that fails or eats leaves the last recorded state as
        // it was.
        SnakeGame next(now);
        next.Direction = heading(now);
        if (!next.StepSnake()) {
            line.Ended = true;
            break;
        }
        if (next.SnakeLength != now.SnakeLength) {
            line.Ate = true;
            break;
        }
        // push_back may move the vector's storage, so now, a reference into it, must not be read
        // after this.
        line.States.push_back(next);
    }
    return line;
}

// ---- Follower ----

Follower::Follower(std::vector<Timeline> lines) : Lines(std::move(lines)), Positions(Lines.size(), 0)
{
    // Position and Line read the front element, so the list must not be empty; See keeps that by
    // replacing it with non-empty lists alone.
    if (Lines.empty())
        throw std::invalid_argument("no timeline to follow");
}

bool Follower::See(const QImage& picture)
{
    std::vector<Timeline> lines;
    std::vector<size_t> positions;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::vector<QImage>& pictures = Lines[i].Pictures;
        // Starts at the last position itself, so a board that has not moved still matches, and may
        // skip ahead: from position 4, a grab equal to picture 6 moves to 6 even if 5 was missed.
        for (size_t j = Positions[i]; j < pictures.size(); ++j) {
            if (pictures[j] == picture) {
                lines.push_back(Lines[i]);
                positions.push_back(j);
                break;
            }
        }
    }
    if (lines.empty())
        return false;
    Lines = std::move(lines);
    Positions = std::move(positions);
    // Repeated grabs of one position add one entry. The number is that of the first remaining
    // timeline, which can be another one after this picture.
    if (SeenPositions.empty() || SeenPositions.back() != Position())
        SeenPositions.push_back(Position());
    return true;
}

size_t Follower::Position() const { return Positions.front(); }

const Timeline& Follower::Line() const { return Lines.front(); }

// ---- SnakeBoard ----

std::optional<TopWindow> SnakeBoard::MessageBox() const
{
    for (const TopWindow& w : Server.VisibleTopWindows())
        if (!w.OverrideRedirect && w.Id != App.Window() && w.Name == SnakeTitle)
            return w;
    return std::nullopt;
}

SnakeBoard::Started SnakeBoard::WaitForStart(const QImage& before, size_t within, std::chrono::milliseconds timeout)
{
    std::optional<SnakeGame> start;
    QImage shown;
    std::string last = "the board did not change";
    const bool started = WaitUntil([&] {
        shown = Shown();
        if (shown == before)
            return false;
        const std::optional<CellPos> food = ReadFood(shown);
        if (!food) {
            last = "no single food cell";
            return false;
        }
        // The food is known from the grab alone, so the expected game is played anew for each.
        // With food at (10, 9) the snake from (8, 9) eats on its second step, which leaves two
        // pictures; the min below keeps a within of 3 inside that.
        const Timeline straight = PlaySnake(StartSnake(*food), KeepRight, Pixels());
        for (size_t i = 0; i < std::min(within, straight.Pictures.size()); ++i) {
            if (shown == straight.Pictures[i]) {
                // The start state is handed back even when the grab already shows a later step.
                start.emplace(straight.States.front());
                return true;
            }
        }
        last = "not the start snake with that food: " + Difference(shown, straight.Pictures.front());
        return false;
    }, timeout);
    if (!started) {
        SaveForInspection(shown, "start");
        throw std::runtime_error("no start picture appeared: " + last);
    }
    return {*start, shown};
}

SnakeBoard::Watched SnakeBoard::Follow(Follower& follower, const std::function<bool(const Follower&)>& until,
                                       const std::function<void(const Follower&)>& each,
                                       std::chrono::milliseconds timeout)
{
    Watched result;
    const auto deadline = Clock::now() + timeout;
    int unexplained = 0;
    Clock::time_point since;
    while (Clock::now() < deadline) {
        const QImage shown = Shown();
        // Looked for after the grab: a box that shows by now may lie over
        // the board in that picture, one that does not was not there.
        if (const std::optional<TopWindow> box = MessageBox()) {
            result.Box = box;
            result.BoxSeen = Clock::now();
            return result;
        }
        if (follower.See(shown)) {
            unexplained = 0;
            // each runs before until, so until is asked after the keys or clicks for this picture.
            if (each)
                each(follower);
            if (until && until(follower))
                return result;
        } else {
            // A grab may catch the window's flush half done; a wrong
            // board stays until the next tick.
            if (unexplained++ == 0)
                since = Clock::now();
            // Both limits must be met: three quick grabs could fall within one flush, and a single
            // slow grab could use up the 50 ms alone. One explained picture resets the count.
            if (unexplained >= 3 && Clock::now() - since >= 50ms) {
                SaveForInspection(shown, "unexplained");
                const Timeline& line = follower.Line();
                // On the last picture there is no next one, so the last is compared again.
                const size_t next = std::min(follower.Position() + 1, line.Pictures.size() - 1);
                result.Fault = "after " + Describe(line.States[follower.Position()]) +
                               " the board showed a picture no timeline has; against the next one: " +
                               Difference(shown, line.Pictures[next]);
                return result;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    // A timeout returns with Box and Fault empty, just as when until holds, so the two differ in
    // the follower's state alone.
    return result;
}

std::string SnakeBoard::StaysStill(const QImage& expected, std::chrono::milliseconds duration, QRect covered)
{
    const auto end = Clock::now() + duration;
    // Compares before looking at the clock, so even a zero duration gets one check.
    do {
        const QImage shown = Shown();
        const std::string difference = DifferenceOutside(shown, expected, covered);
        if (!difference.empty()) {
            SaveForInspection(shown, "moved");
            return difference;
        }
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return {};
}

void SnakeBoard::SaveForInspection(const QImage& image, const std::string& name)
{
    const std::string path = (std::filesystem::current_path() / ("snake-board-" + name + ".png")).string();
    // A null image or a failed write is passed over, so that it does not hide the failure being
    // reported. The file name is fixed, and a later save under it replaces the earlier one.
    if (!image.isNull() && image.save(QString::fromStdString(path)))
        std::cerr << "saved what was shown: " << path << "\n";
}

} // namespace tivaro::window
