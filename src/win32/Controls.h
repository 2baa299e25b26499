#pragma once
// The window's own controls where Windows has no native one: the board
// image painting a DIB section, and the flat speed button. Plus the pictures
// they show, taken from the program's bitmap resources and scaled for the
// screen's resolution.
#include "shell/Canvas.h"
#include "shell/ShellPlay.h"
#include "shell/ShellView.h"
#include "win32/Accessible.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tivaro::win32 {

// Pixels of a picture, 0x00RRGGBB, top row first.
struct Picture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// A bitmap resource as pixels; empty when it cannot be loaded.
Picture LoadPicture(HINSTANCE instance, int id);
// Part of a picture, enlarged or shrunk to width x height by nearest pixel,
// so a doubled glyph stays crisp.
Picture Resized(const Picture& picture, RECT part, int32_t width, int32_t height);
// A 32-bit top-down DIB section holding the picture; nullptr on failure.
HBITMAP ToBitmap(const Picture& picture);

// A window class of our own whose messages go to a C++ object: the one
// passed as the creation parameter.
template <class Control>
class OwnWindow {
protected:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Control* self = nullptr;
        if (message == WM_NCCREATE) {
            self = static_cast<Control*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->Window = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        } else {
            self = reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        }
        return self ? self->OnMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
    }

    HWND Window = nullptr;
};

// A child window that keeps the bitmap the game paints on, shows it, and
// reports presses and moves in its pixels. Moves keep coming while a button
// pressed on it is held, also off the window. For screen readers it is a
// table of the play's cells (src/win32/Accessible.h); its window text is its
// description.
class BoardImage : private OwnWindow<BoardImage>, private AccessibleBoardSource {
    friend OwnWindow<BoardImage>;

public:
    BoardImage(HINSTANCE instance, HWND parent, RECT bounds, HBRUSH background);
    ~BoardImage();
    BoardImage(const BoardImage&) = delete;
    BoardImage& operator=(const BoardImage&) = delete;

    HWND Handle() const { return Window; }
    // The bitmap at the window's current size, made white when new.
    PixelBuffer Surface();
    PixelSize BitmapSize() const { return {BitmapWidth, BitmapHeight}; }
    void Present();
    void Present(std::span<const PixelRect> changed);
    void SetCursor(BoardCursor cursor);

    std::function<void(MouseButton button, int32_t x, int32_t y)> MouseDown;
    std::function<void(int32_t x, int32_t y)> MouseMove;
    // WM_KEYDOWN and WM_SYSKEYDOWN while it has the focus; true when used.
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> KeyDown;

    // Read only when a screen reader asks; none: no cells.
    void SetCellNames(const BoardCellNames* names) { Names = names; }
    // The keyboard cursor's cell (none: hidden) becomes the focused child; a
    // screen reader hears of the move while the board has the focus.
    void FocusCell(std::optional<CellPos> cell);
    // The description is the window text; a screen reader hears of a new one.
    void Describe(const std::wstring& description);
    // Words said at once: a UI Automation notification where a client asked
    // for the board; and for MSAA the focused cell's name again (it may be new).
    void Announce(const std::wstring& words);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Pressed(MouseButton button, LPARAM lParam);

    BoardSize AccessibleCells() const override { return Names ? Names->AccessibleCells() : BoardSize{}; }
    std::string CellName(CellPos cell) const override { return Names ? Names->CellName(cell) : std::string(); }
    std::optional<CellPos> AccessibleFocusedCell() const override { return FocusedCell; }

    HBRUSH Background;
    HBITMAP Bitmap = nullptr;
    void* Bits = nullptr;
    int32_t BitmapWidth = 0;
    int32_t BitmapHeight = 0;
    HCURSOR Cursor;
    std::optional<CellPos> FocusedCell;
    const BoardCellNames* Names = nullptr;
    BoardAccessible* Accessible = nullptr; // made when a client first asks
};

// A flat button: its glyph on the window's background, a raised edge while
// the mouse is over it, a sunken one while it is held. It never takes the
// focus. A click (press and release on it) sends the parent WM_COMMAND with
// its id and BN_CLICKED.
class SpeedButton : private OwnWindow<SpeedButton> {
    friend OwnWindow<SpeedButton>;

public:
    // glyph: its bottom-left colour is see-through and shows the background.
    SpeedButton(HINSTANCE instance, HWND parent, int id, RECT bounds, const Picture& glyph, HBRUSH background);
    ~SpeedButton();
    SpeedButton(const SpeedButton&) = delete;
    SpeedButton& operator=(const SpeedButton&) = delete;
    HWND Handle() const { return Window; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void SetHot(bool hot);

    int Id;
    HBITMAP Glyph = nullptr; // composed on the background once
    SIZE GlyphSize{};
    HBRUSH Background;
    bool Hot = false;
    bool Held = false;
    bool Tracking = false; // a WM_MOUSELEAVE is asked for
};

} // namespace tivaro::win32
