#include "boxes/BoxesPlay.h"

#include "shell/Texts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tivaro {

namespace {

// A count between its two words.
std::string Counted(const std::string_view (&words)[2], int32_t count)
{
    return std::string(words[0]) + std::to_string(count) + std::string(words[1]);
}

std::string BlocksLeftWords(int32_t blocks) { return Counted(texts::BlocksLeft, blocks); }

// Where a cell comes in the board's loops: column by column from the left,
// each column from the bottom row up.
int32_t LoopOrder(CellPos cell) { return (cell.Col - 1) * BoxesGame::Rows + (BoxesGame::Rows - cell.Row); }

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

void BoxesPlay::GameSetup() { View.SetStartHint(texts::StartHint); }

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
    Moves.Reset(Game.BlockBoard);
    SearchedCount = 0;
    DrawBlockBoard(true);
    BoxesGame probe = Game; // the play's group list stays as the deal left it
    SearchForHint(probe.NoGroupLeft());
    Game.GroupSize = 0;
    Dealt = true;
    View.FocusBoard();
    View.FocusBoardCell(std::nullopt);
    View.Announce(Counted(texts::NewGameWords, Game.ColourCount) + BlocksLeftWords(BlocksLeft()));
}

void BoxesPlay::DrawBlockBoard(bool dealt)
{
    Canvas canvas(View.BoardSurface());
    tivaro::DrawBlockBoard(canvas, Game);
    ShownMarks = MarksFor(Game, KeyCursor());
    for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
        for (int32_t r = 1; r <= Game.BoardSize.Rows; ++r)
            DrawCellMark(canvas, Game.BoardSize, {c, r}, ShownMarks[c][r]);
    View.PresentBoard();
    DescribeBoard(std::to_string(Game.BoardSize.Cols) + " × " + std::to_string(Game.BoardSize.Rows) + "，" +
                      BlocksLeftWords(BlocksLeft()),
                  dealt);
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
    PointerCell = CellUnder(x, y);
    if (Game.NoGroupLeft())
        return;
    SetCursorFor(PointerCell);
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
    FollowBoard();
    int32_t removed = 0;
    if (cell && Game.FindGroup(*cell) >= 2) {
        removed = Game.GroupSize;
        Game.RemoveGroup();
        LearnFromSearch(); // before the redo positions it may name are dropped
        Moves.Push({*cell, removed}, Game.BlockBoard);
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
        std::string said = Counted(texts::Removed, removed) + BlocksLeftWords(BlocksLeft());
        if (CursorShown && !won && !lost)
            said += "，" + CellName(CursorCell);
        View.Announce(said);
    }
    if (won || lost)
        ShowEnd();
}

void BoxesPlay::ShowEnd()
{
    // A board with blocks and no group left is dead: no press removes anything.
    const bool won = Game.BoardCleared();
    Moves.Learn(Moves.ShownAt(), won ? Settled::Clearable : Settled::Dead);
    View.ShowMessage(won ? texts::Won : texts::Lost);
}

void BoxesPlay::FollowBoard()
{
    if (!Moves.Shows(Game.BlockBoard)) {
        Moves.Reset(Game.BlockBoard);
        SearchedCount = 0;
    }
}

bool BoxesPlay::Undo() { return Revisit(false); }

bool BoxesPlay::Redo() { return Revisit(true); }

bool BoxesPlay::Revisit(bool forward)
{
    FollowBoard();
    if (forward ? !Moves.CanRedo() : !Moves.CanUndo()) {
        View.Announce(forward ? texts::NothingToRedo : texts::NothingToUndo);
        return false;
    }
    LearnFromSearch();
    const BoxesMove move = forward ? Moves.Redo() : Moves.Undo();
    ShowPosition(move, forward ? texts::Redone : texts::Undone);
    return true;
}

void BoxesPlay::ShowPosition(BoxesMove move, std::string_view words)
{
    // As a press: the board, the pointer's shape, the search, then the words.
    Game.BlockBoard = Moves.Board(Moves.ShownAt());
    Game.GroupSize = 0;
    if (CursorShown)
        CursorCell = move.At; // in the group taken back, or where it was pressed
    DrawBlockBoard();
    if (CursorShown)
        View.FocusBoardCell(CursorCell);
    SetCursorFor(PointerCell);
    const bool won = Game.BoardCleared();
    const bool lost = !won && Game.NoGroupLeft();
    SearchForHint(won || lost);
    std::string said = std::string(words) + BlocksLeftWords(BlocksLeft());
    if (CursorShown && !won && !lost)
        said += "，" + CellName(CursorCell);
    View.Announce(said);
    if (won || lost)
        ShowEnd();
}

std::optional<CellPos> BoxesPlay::KeyCursor() const
{
    return CursorShown ? std::optional<CellPos>(CursorCell) : std::nullopt;
}

bool BoxesPlay::GameKeyDown(KeyPress key)
{
    // Ctrl+Z back; Ctrl+Y and Ctrl+Shift+Z forward; after the end too.
    if (key.Ctrl && !key.Alt && (key.VirtualKey == vk::Z || (key.VirtualKey == vk::Y && !key.Shift))) {
        if (!Dealt)
            return false;
        if (key.VirtualKey == vk::Z && !key.Shift)
            Undo();
        else
            Redo();
        return true;
    }
    const bool groupKey = key.VirtualKey == vk::N && !key.Ctrl && !key.Alt; // Shift+N goes back
    if (!key.Plain() && !groupKey)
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
    // The groups' keys walk from the cursor: before the first cursor key
    // they are not the board's, but for a player who cannot see it, who
    // starts at the first group (or the last).
    case vk::N:
        if (!CursorShown && !View.ScreenReaderListening())
            return false;
        break;
    default: return false;
    }
    // Like the mouse, the keys do nothing before a deal and after the end;
    // after the end a screen reader tells how to start again.
    if (Game.NoGroupLeft()) {
        // After a loss H still tells what the game's history knows.
        if (key.VirtualKey == vk::H && Dealt && !Game.BoardCleared()) {
            if (!key.Repeat)
                ShowHint(true);
            return true;
        }
        if (Dealt)
            View.Announce(texts::GameEnded);
        return false;
    }
    if (key.VirtualKey == vk::H) {
        if (!key.Repeat)
            ShowHint(false);
        return true;
    }
    if (key.VirtualKey == vk::N) {
        const bool fromEnd = !CursorShown;
        CursorShown = true;
        MoveToGroup(!key.Shift, fromEnd);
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

void BoxesPlay::MoveToGroup(bool next, bool fromEnd)
{
    // Each group is found once, at the first of its cells in loop order.
    std::array<std::array<int16_t, BoxesGame::Rows + 1>, BoxesGame::Cols + 1> groupOf{};
    std::vector<CellPos> firsts;
    BoxesGame probe = Game;
    for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
        for (int32_t r = Game.BoardSize.Rows; r >= 1; --r) {
            if (groupOf[c][r] != 0 || Game.BlockBoard[c][r] == 0 || probe.FindGroup({c, r}) < 2)
                continue;
            firsts.push_back({c, r});
            for (int32_t i = 1; i <= probe.GroupSize; ++i)
                groupOf[probe.GroupCells[i].Col][probe.GroupCells[i].Row] = int16_t(firsts.size());
        }
    const auto count = static_cast<ptrdiff_t>(firsts.size());
    ptrdiff_t to = 0;
    if (fromEnd) {
        to = next ? 0 : count - 1;
    } else if (const int32_t group = groupOf[CursorCell.Col][CursorCell.Row]; group != 0) {
        to = next ? group : group - 2;
    } else {
        const auto after = std::find_if(firsts.begin(), firsts.end(),
                                        [&](CellPos p) { return LoopOrder(p) > LoopOrder(CursorCell); });
        to = (after - firsts.begin()) - (next ? 0 : 1);
    }
    if (to < 0 || to >= count) {
        MoveKeyCursor(CursorCell);
        View.Announce(next ? texts::LastGroup : texts::FirstGroup);
        return;
    }
    MoveKeyCursor(firsts[size_t(to)]);
}

void BoxesPlay::SearchForHint(bool gameOver)
{
    LearnFromSearch();
    if (gameOver) {
        HintSearch.Stop(); // its memory goes too
        SearchedCount = 0;
        return;
    }
    HintBoard = Game.BlockBoard;
    // The board shown first, unless it is known dead; then, unless it is
    // known clearable, the earlier positions still unsettled, newest first.
    const int32_t shown = Moves.ShownAt();
    const Settled known = Moves.Known(shown);
    std::vector<BlockBoardCells> boards;
    SearchedCount = 0;
    if (known != Settled::Dead) {
        boards.push_back(HintBoard);
        Searched[SearchedCount++] = shown;
    }
    if (known != Settled::Clearable)
        for (int32_t at = shown - 1; at >= 0 && Moves.Known(at) != Settled::Clearable; --at)
            if (Moves.Known(at) == Settled::Unknown) {
                boards.push_back(Moves.Board(at));
                Searched[SearchedCount++] = at;
            }
    if (boards.empty()) {
        HintSearch.Stop();
        return;
    }
    HintSearch.Start(boards);
}

void BoxesPlay::LearnFromSearch()
{
    for (size_t i = 0; i < SearchedCount; ++i) {
        const Hint hint = HintSearch.Poll(i);
        if (hint.Status == HintStatus::Clearable)
            Moves.Learn(Searched[i], Settled::Clearable, hint.Press);
        else if (hint.Status == HintStatus::Dead)
            Moves.Learn(Searched[i], Settled::Dead);
    }
}

void BoxesPlay::ShowHint(bool gameOver)
{
    FollowBoard();
    if (!gameOver && Game.BlockBoard != HintBoard) // set from outside the play, as tests do
        SearchForHint(false);
    LearnFromSearch();
    const int32_t shown = Moves.ShownAt();
    if (const std::optional<CellPos> press = Moves.WayFrom(shown); press && !gameOver) {
        CursorShown = true;
        MoveKeyCursor(*press);
        // Whole, though the focus just named the cell: words said at once
        // cut short what a screen reader was saying.
        View.Announce(CellName(CursorCell) + "，" + std::string(texts::Hint));
        return;
    }
    // Whether the search still works on the board shown, or on an earlier one.
    bool searchingShown = false, searching = false;
    for (size_t i = 0; i < SearchedCount; ++i)
        if (HintSearch.Poll(i).Status == HintStatus::Searching) {
            searching = true;
            searchingShown = searchingShown || Searched[i] == shown;
        }
    const HistoryAnswer answer = Moves.Answer();
    if (answer.Shown == Settled::Unknown && !searching && !gameOver) {
        // Its budget spent (or no search yet): another round, which keeps
        // what the last one proved.
        SearchForHint(false);
        searchingShown = true;
    }
    std::string said;
    if (answer.LosingMove > 0)
        said = Counted(texts::LostAfterMove, answer.LosingMove);
    else if (answer.Shown == Settled::Dead)
        said = texts::HintDead;
    else
        said = texts::HintSearching;
    // Only once the search has given up on the board shown, or proved it
    // dead, is the way back named.
    if (answer.StepsBack > 0 && !(answer.Shown == Settled::Unknown && searchingShown && answer.LosingMove == 0))
        said += (answer.Shown == Settled::Unknown ? "；" : "，") +
                Counted(texts::StepsBackToClearable, answer.StepsBack);
    View.ShowMessage(said);
}

std::string BoxesPlay::CellName(CellPos cell) const
{
    if (!Game.BoardSize.Contains(cell))
        return {};
    const int32_t v = Game.At(cell);
    std::string name = v >= 1 && v <= MaxColours ? std::string(texts::ColourNames[v]) : std::string(texts::EmptyCell);
    name += Counted(texts::CellColumn, cell.Col) + Counted(texts::CellRow, cell.Row);
    if (v != 0) {
        BoxesGame probe = Game;
        const int32_t size = probe.FindGroup(cell);
        if (size >= 2)
            name += Counted(texts::CellGroup, size);
    }
    return name;
}

} // namespace tivaro
