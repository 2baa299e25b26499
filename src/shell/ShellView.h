#pragma once
// The window as the play layer sees it. Each front end implements it with
// its own controls; the play layer decides what happens and in which order,
// the front end only shows it. Texts are UTF-8. What only the snake asks of
// its window is SnakeView.
#include "shell/Canvas.h"
#include "shell/Sound.h"
#include "shell/WindowDescription.h"

#include <optional>
#include <span>
#include <string_view>

namespace tivaro {

enum class BoardCursor { Default, Hand };

class ShellView {
public:
    virtual ~ShellView() = default;

    // Window creation.
    virtual void SetTooltipHidePause(int32_t ms) = 0;
    virtual void SetKestrovaHint(std::string_view text) = 0;
    virtual void SetKestrovaVisible(bool visible) = 0;

    // Start controls.
    virtual void PopupStartMenu() = 0; // at the mouse cursor; a dismissal does nothing
    // For the keyboard: below the start button.
    virtual void PopupStartMenuAtStartButton() {}
    virtual void CheckColourItem(int32_t count) = 0; // the radio mark, on the item of count
    virtual void HideInstructions() = 0;

    // Asks the desktop to open an address, owned by the main window, without
    // waiting; a failure shows nothing.
    virtual void OpenAddress(std::string_view address) = 0;

    // The board image. Its bitmap, in device pixels at the image's current
    // size, made white when it is first asked for (or the size changed).
    virtual PixelBuffer BoardSurface() = 0;
    // The bitmap's size as last drawn; 0 x 0 before the first drawing.
    virtual PixelSize BoardBitmapSize() const = 0;
    // Shows what was painted: all of it, or only these bitmap pixels.
    virtual void PresentBoard() = 0;
    virtual void PresentBoard(std::span<const PixelRect> changed) = 0;
    virtual void SetBoardCursor(BoardCursor cursor) = 0;
    virtual void DescribeBoard(std::string_view description) = 0; // for screen readers
    // The board takes the keyboard focus.
    virtual void FocusBoard() {}
    // For screen readers: the cell the keyboard cursor is on, focused as a
    // child of the board (none while the cursor is hidden). Its name and
    // every other cell's come from ShellPlay::CellName.
    virtual void FocusBoardCell(std::optional<CellPos>) {}

    // For screen readers. What the window says first: how to start.
    virtual void SetStartHint(std::string_view) {}
    // Said at once, after whatever the same step's focus changes made a
    // screen reader say (a removal, a new game, an edge); nothing while none
    // listens. It names the focused cell again when the words say so.
    virtual void Announce(std::string_view) {}
    // True while an assistive technology listens to the window.
    virtual bool ScreenReaderListening() const { return false; }

    // Modal, one OK button, captioned with the application title; returns
    // when the player has closed it.
    virtual void ShowMessage(std::string_view text) = 0;
};

} // namespace tivaro
