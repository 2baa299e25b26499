#include "boxes/BoxesPlay.h"

#include "shell/Texts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tivaro {

namespace {

std::string BlocksLeftWords(int32_t blocks) { return "剩余 " + std::to_string(blocks) + " 个方块"; }

// What a cursor key says when it cannot move.
std::string_view EdgeWords(uint32_t virtualKey)
{
    switch (virtualKey) {
    case vk::Left:
    case vk::Home: return texts::AtLeftEdge;
    case vk::Right:
    case vk::End: return texts::AtRightEdge;
    case vk::Up:
    case vk::PageUp: return texts::AtTopEdge;
    default: return texts::AtBottomEdge;
    }
}

} // namespace

BoxesPlay::BoxesPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
                     std::function<bool()> companionPresent)
    : ShellPlay(view, description, std::move(random), std::move(companionPresent)),
      Game(Random())
{
}

void BoxesPlay::GameSetup()
{
    View.SetStartHint(texts::StartHint);
}

void BoxesPlay::NewGame(int32_t colourCount)
{
    Game.ColourCount = colourCount;
    NewBlockGame();
}

void BoxesPlay::NewBlockGame()
{
    // Blocks settle towards the bottom-left: the cursor starts there, hidden.
    CursorCell = {1, Game.BoardSize.Rows};
    CursorShown = false;
    Game.DealBlockBoard();
    DrawBlockBoard();
    BoxesGame probe = Game; // the play's group list stays as the deal left it
    SearchForHint(probe.NoGroupLeft());
    Game.GroupSize = 0;
    Dealt = true;
    View.FocusBoard();
    View.FocusBoardCell(std::nullopt);
    View.Announce("新游戏，" + std::to_string(Game.ColourCount) + " 种颜色，" + BlocksLeftWords(BlocksLeft()));
}

void BoxesPlay::DrawBlockBoard()
{
    Canvas canvas(View.BoardSurface());
    tivaro::DrawBlockBoard(canvas, Game);
    ShownMarks = MarksFor(Game, KeyCursor());
    for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
        for (int32_t r = 1; r <= Game.BoardSize.Rows; ++r)
            DrawCellMark(canvas, Game.BoardSize, {c, r}, ShownMarks[c][r]);
    View.PresentBoard();
    View.DescribeBoard(std::to_string(Game.BoardSize.Cols) + " × " + std::to_string(Game.BoardSize.Rows) + "，" +
                       BlocksLeftWords(BlocksLeft()));
}

int32_t BoxesPlay::BlocksLeft() const
{
    int32_t blocks = 0;
    for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
        for (int32_t r = 1; r <= Game.BoardSize.Rows; ++r)
            blocks += Game.BlockBoard[c][r] != 0;
    return blocks;
}

std::optional<CellPos> BoxesPlay::CellUnder(int32_t x, int32_t y) const
{
    const PixelSize bitmap = View.BoardBitmapSize();
    return CellAt(Game.BoardSize, bitmap.Width, bitmap.Height, x, y);
}

void BoxesPlay::SetCursorFor(std::optional<CellPos> cell)
{
    const bool removable = cell && Game.FindGroup(*cell) >= 2;
    View.SetBoardCursor(removable ? BoardCursor::Hand : BoardCursor::Default);
}

void BoxesPlay::MainImageMouseMove(int32_t x, int32_t y)
{
    if (Game.NoGroupLeft())
        return;
    SetCursorFor(CellUnder(x, y));
}

void BoxesPlay::MainImageMouseDown(MouseButton button, int32_t x, int32_t y)
{
    // Left, right and middle all play; the extra buttons mean back and forward.
    if (button == MouseButton::Other || Game.NoGroupLeft())
        return;
    // The mouse takes over from the keyboard until its next cursor key.
    if (CursorShown) {
        CursorShown = false;
        View.FocusBoardCell(std::nullopt);
    }
    Press(CellUnder(x, y));
}

void BoxesPlay::Press(std::optional<CellPos> cell)
{
    int32_t removed = 0;
    if (cell && Game.FindGroup(*cell) >= 2) {
        removed = Game.GroupSize;
        Game.RemoveGroup();
    }
    DrawBlockBoard();
    SetCursorFor(cell);
    const bool won = Game.BoardCleared();
    const bool lost = !won && Game.NoGroupLeft();
    if (removed != 0)
        SearchForHint(won || lost);
    if (cell && removed == 0) {
        View.Announce(texts::NothingRemoved);
    } else if (cell) {
        // What was removed, then where the keyboard cursor is while the game goes on.
        std::string said = "消除 " + std::to_string(removed) + " 个，" + BlocksLeftWords(BlocksLeft());
        if (CursorShown && !won && !lost)
            said += "，" + CellName(CursorCell);
        View.Announce(said);
    }
    if (won)
        View.ShowMessage(texts::Won);
    else if (lost)
        View.ShowMessage(texts::Lost);
}

std::optional<CellPos> BoxesPlay::KeyCursor() const
{
    return CursorShown ? std::optional<CellPos>(CursorCell) : std::nullopt;
}

bool BoxesPlay::GameKeyDown(KeyPress key)
{
    if (!key.Plain())
        return false;
    // The keypad's Enter is a screen reader's own key (Orca's "where am I"),
    // which may reach the window too: while one listens it never plays.
    if (key.VirtualKey == vk::Return && key.Keypad && View.ScreenReaderListening())
        return false;
    const int32_t cols = Game.BoardSize.Cols, rows = Game.BoardSize.Rows;
    CellPos to = CursorCell;
    switch (key.VirtualKey) {
    case vk::Left: to.Col = std::max(to.Col - 1, 1); break;
    case vk::Right: to.Col = std::min(to.Col + 1, cols); break;
    case vk::Up: to.Row = std::max(to.Row - 1, 1); break;
    case vk::Down: to.Row = std::min(to.Row + 1, rows); break;
    case vk::Home: to.Col = 1; break;
    case vk::End: to.Col = cols; break;
    case vk::PageUp: to.Row = 1; break;
    case vk::PageDown: to.Row = rows; break;
    case vk::Space:
    case vk::Return:
    case vk::H: break;
    default: return false;
    }
    // Like the mouse, the keys do nothing before a deal and after the end;
    // after the end a screen reader tells how to start again.
    if (Game.NoGroupLeft()) {
        if (Dealt)
            View.Announce(texts::GameEnded);
        return false;
    }
    if (key.VirtualKey == vk::H) {
        if (!key.Repeat)
            ShowHint();
        return true;
    }
    if (!CursorShown) {
        // The first key shows the cursor where it is, so the player sees
        // where the next one moves it from.
        CursorShown = true;
        MoveKeyCursor(CursorCell);
        return true;
    }
    if (key.VirtualKey == vk::Space || key.VirtualKey == vk::Return) {
        if (!key.Repeat)
            Press(CursorCell);
        return true;
    }
    const bool edge = to == CursorCell;
    MoveKeyCursor(to);
    if (edge)
        View.Announce(EdgeWords(key.VirtualKey));
    return true;
}

void BoxesPlay::MoveKeyCursor(CellPos to)
{
    CursorCell = to;
    const PixelSize bitmap = View.BoardBitmapSize();
    PixelBuffer surface = View.BoardSurface();
    if (bitmap != PixelSize{surface.Width, surface.Height}) {
        // A new bitmap (the board was resized): paint all of it.
        DrawBlockBoard();
    } else {
        // Only the cells whose mark changed are painted and shown.
        const BoardMarks marks = MarksFor(Game, KeyCursor());
        Canvas canvas(surface);
        std::vector<PixelRect> changed;
        for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
            for (int32_t r = 1; r <= Game.BoardSize.Rows; ++r)
                if (marks[c][r] != ShownMarks[c][r]) {
                    DrawBlockCell(canvas, Game, {c, r}, marks[c][r]);
                    changed.push_back(CellRect(Game.BoardSize, {c, r}, surface.Width, surface.Height));
                }
        ShownMarks = marks;
        if (!changed.empty())
            View.PresentBoard(changed);
    }
    View.FocusBoardCell(CursorCell);
}

void BoxesPlay::SearchForHint(bool gameOver)
{
    if (gameOver) {
        HintSearch.Stop(); // its memory goes too
        return;
    }
    HintBoard = Game.BlockBoard;
    HintSearch.Start(HintBoard);
}

void BoxesPlay::ShowHint()
{
    if (Game.BlockBoard != HintBoard) // set from outside the play, as tests do
        SearchForHint(false);
    const Hint hint = HintSearch.Poll();
    if (hint.Status == HintStatus::Clearable && hint.Press) {
        CursorShown = true;
        MoveKeyCursor(*hint.Press);
        // Whole, though the focus just named the cell: words said at once
        // cut short what a screen reader was saying.
        View.Announce(CellName(CursorCell) + "，" + std::string(texts::Hint));
    } else if (hint.Status == HintStatus::Dead) {
        View.ShowMessage(texts::HintDead);
    } else {
        // Its budget spent (or no search yet): another round, which keeps
        // what the last one proved.
        if (hint.Status != HintStatus::Searching)
            SearchForHint(false);
        View.ShowMessage(texts::HintSearching);
    }
}

std::string BoxesPlay::CellName(CellPos cell) const
{
    if (!Game.BoardSize.Contains(cell))
        return {};
    const int32_t v = Game.At(cell);
    std::string name = v >= 1 && v <= MaxColours ? std::string(texts::ColourNames[v]) : std::string(texts::EmptyCell);
    name += "，第 " + std::to_string(cell.Col) + " 列，第 " + std::to_string(cell.Row) + " 行";
    if (v != 0) {
        BoxesGame probe = Game;
        const int32_t size = probe.FindGroup(cell);
        if (size >= 2)
            name += "，" + std::to_string(size) + " 个相连";
    }
    return name;
}

} // namespace tivaro
