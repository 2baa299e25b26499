#pragma once
// The main window both games share, in Win32: the logo, the start and
// promotion buttons, the board image, the instructions panel, the tooltips
// and the start menu, at the screen's resolution. It shows what the play
// layer decides; a game's window derives from it, attaches its play object
// and runs its FormCreate at the end of its constructor.
#include "shell/ShellPlay.h"
#include "shell/ShellView.h"
#include "shell/WindowDescription.h"
#include "win32/Controls.h"

#include <windows.h>

#include <memory>
#include <string>

namespace tivaro::win32 {

class TMainFrm : public virtual ShellView, protected OwnWindow<TMainFrm> {
    friend OwnWindow<TMainFrm>;

public:
    TMainFrm(HINSTANCE instance, const WindowDescription& description);
    ~TMainFrm() override;
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    HWND Handle() const { return Window; }
    // False when the window could not be made.
    bool Created() const { return Window != nullptr; }
    void Show(int showCommand);

protected:
    void Attach(ShellPlay& play)
    {
        Play = &play;
        MainImage->SetCellNames(&play);
    }
    // A game's own messages; the rest go to DefWindowProc.
    virtual bool OnGameMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // ShellView
    void SetTooltipHidePause(int32_t ms) override;
    void SetKestrovaHint(std::string_view text) override;
    void SetKestrovaVisible(bool visible) override;
    void PopupStartMenu() override;
    void CheckColourItem(int32_t count) override;
    void HideInstructions() override;
    void OpenAddress(std::string_view address) override;
    PixelBuffer BoardSurface() override { return MainImage->Surface(); }
    PixelSize BoardBitmapSize() const override { return MainImage->BitmapSize(); }
    void PresentBoard() override { MainImage->Present(); }
    void PresentBoard(std::span<const PixelRect> changed) override { MainImage->Present(changed); }
    void SetBoardCursor(BoardCursor cursor) override { MainImage->SetCursor(cursor); }
    void DescribeBoard(std::string_view description) override;
    void ShowMessage(std::string_view text) override;
    void PopupStartMenuAtStartButton() override;
    void FocusBoard() override;
    void FocusBoardCell(std::optional<CellPos> cell) override { MainImage->FocusCell(cell); }
    void SetStartHint(std::string_view hint) override;
    void Announce(std::string_view words) override;
    bool ScreenReaderListening() const override;

    // Window pixels for a length at 96 dots per inch.
    int Scaled(int length) const { return MulDiv(length, Dpi, 96); }

    const WindowDescription Description;
    HINSTANCE Instance;
    std::unique_ptr<BoardImage> MainImage;
    HWND LogoImage = nullptr;
    std::unique_ptr<SpeedButton> KestrovaSB;
    std::unique_ptr<SpeedButton> StarSB;
    HWND Memo1 = nullptr;
    HWND Tooltips = nullptr;
    HMENU StartPopupMenu = nullptr;
    HMENU SpliteXItem = nullptr;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    void CreateControls();
    void AddTooltip(HWND control, const std::wstring& text);
    void BuildStartPopupMenu();
    // A key-down for the play; true when it used it.
    bool PlayKey(UINT message, WPARAM wParam, LPARAM lParam);
    // The play learns whether the window can be seen (shown, not minimised).
    void TellPlayWhetherSeen(bool seen);
    static LRESULT CALLBACK MemoProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self);

    ShellPlay* Play = nullptr;
    int Dpi = 96;
    HBRUSH Background = nullptr;
    HFONT MemoFont = nullptr;
    HBITMAP LogoBitmap = nullptr;
    std::wstring ApplicationTitle;
    HWND FocusKept = nullptr; // while another window is active
};

} // namespace tivaro::win32
