/*
 * Implements the SnakeView interface without a window: overrides append a short word to a log or
 * keep the last value given, and queries answer from those same fields. Calls takes the window and
 * mouse steps in order. Keyboard focus, announcements, the start hint, opened addresses and sound
 * go to fields of their own and leave no entry in Calls. The logs grow until a test clears them,
 * so a test empties them before the step it wants to check.
 */
#pragma once
// A window for the play layer that records what it is asked to show, in
// order, and keeps a real bitmap to paint on.
#include "snake/SnakeView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::testing {

class RecordingView : public SnakeView {
public:
    explicit RecordingView(PixelSize board) : Board(board) {}

    std::vector<std::string> Calls;
    std::vector<std::string> Messages;
    std::vector<std::string> Opened;
    std::vector<PixelRect> LastPresented; // empty after a whole-board present
    std::string Caption;
    BoardCursor Cursor = BoardCursor::Default;
    bool KestrovaVisible = true;
    bool TimerOn = false;
    int32_t Checked = 0;
    // One 32-bit value per pixel, row after row without padding. Stays empty until BoardSurface is
    // first called, and BoardBitmapSize reports that state as a default PixelSize.
    std::vector<uint32_t> Pixels;
    // The keyboard's calls, kept apart so the mouse's steps read the same.
    int MenusAtStartButton = 0;
    int BoardFocused = 0;
    std::vector<std::optional<CellPos>> FocusedCells;
    // What a screen reader is told, in order: "focus board", "focus 3,16"
    // (a cell), "focus none" (back to the board), "say <words>".
    std::vector<std::string> Heard;
    std::string StartHint;
    bool Listening = false; // what ScreenReaderListening() answers
    // The snake's sound, apart from the other calls.
    std::vector<bool> SoundSwitches;
    std::vector<SoundCue> Cues;

    void SetTooltipHidePause(int32_t ms) override { Calls.push_back("pause " + std::to_string(ms)); }
    // The words are dropped here, as in DescribeBoard; a test can see that the call came, not what
    // it said.
    void SetKestrovaHint(std::string_view) override { Calls.push_back("hint"); }
    void SetKestrovaVisible(bool visible) override
    {
        KestrovaVisible = visible;
        Calls.push_back(visible ? "show kestrova" : "hide kestrova");
    }
    void PopupStartMenu() override { Calls.push_back("menu"); }
    void PopupStartMenuAtStartButton() override { ++MenusAtStartButton; }
    void FocusBoard() override
    {
        ++BoardFocused;
        Heard.push_back("focus board");
    }
    void FocusBoardCell(std::optional<CellPos> cell) override
    {
        FocusedCells.push_back(cell);
        Heard.push_back(cell ? "focus " + std::to_string(cell->Col) + "," + std::to_string(cell->Row) : "focus none");
    }
    void SetStartHint(std::string_view hint) override { StartHint = hint; }
    void Announce(std::string_view words) override { Heard.push_back("say " + std::string(words)); }
    bool ScreenReaderListening() const override { return Listening; }
    void CheckColourItem(int32_t count) override
    {
        Checked = count;
        Calls.push_back("check " + std::to_string(count));
    }
    void HideInstructions() override { Calls.push_back("hide memo"); }
    void OpenAddress(std::string_view address) override { Opened.emplace_back(address); }
    PixelBuffer BoardSurface() override
    {
        // Filled once, with 0xFFFFFFFF; later calls return the same memory, so drawing builds up
        // from one call to the next. A row is Width * 4 bytes, 840 for a board 210 wide.
        if (Pixels.empty())
            Pixels.assign(size_t(Board.Width) * size_t(Board.Height), 0xFFFFFFFFu);
        return {reinterpret_cast<uint8_t*>(Pixels.data()), ptrdiff_t{Board.Width} * 4, Board.Width, Board.Height};
    }
    PixelSize BoardBitmapSize() const override { return Pixels.empty() ? PixelSize{} : Board; }
    void PresentBoard() override
    {
        // Without this the rectangles of an earlier partial present would still be there and look
        // like part of this one.
        LastPresented.clear();
        Calls.push_back("present");
    }
    void PresentBoard(std::span<const PixelRect> changed) override
    {
        // Copied, because a span does not own the rectangles it points to.
        LastPresented.assign(changed.begin(), changed.end());
        Calls.push_back("present cells");
    }
    void SetBoardCursor(BoardCursor cursor) override
    {
        Cursor = cursor;
        // Any shape other than Hand is logged as "arrow".
        Calls.push_back(cursor == BoardCursor::Hand ? "hand" : "arrow");
    }
    void DescribeBoard(std::string_view) override { Calls.push_back("describe"); }
    void ShowMessage(std::string_view text) override
    {
        // The text goes to Messages and a bare word to Calls, so the order of steps can be
        // compared without the wording.
        Messages.emplace_back(text);
        Calls.push_back("message");
    }
    void SetSoundOn(bool on) override { SoundSwitches.push_back(on); }
    void PlayCue(const SoundCue& cue) override { Cues.push_back(cue); }
    void InstallKeyHook() override { Calls.push_back("key hook"); }
    void SetCaption(std::string_view caption) override
    {
        Caption = caption;
        Calls.push_back("caption");
    }
    bool Timer1Enabled() const override { return TimerOn; }
    void SetTimer1Enabled(bool enabled) override
    {
        TimerOn = enabled;
        Calls.push_back(enabled ? "timer on" : "timer off");
    }

private:
    PixelSize Board;
};

} // namespace tivaro::testing
