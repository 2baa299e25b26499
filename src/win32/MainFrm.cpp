#include "win32/MainFrm.h"

#include "shell/ShellControls.h"
#include "shell/Texts.h"
#include "win32/ResourceIds.h"
#include "win32/SystemLibrary.h"
#include "win32/Text.h"

#include <commctrl.h>
#include <shellapi.h>

namespace tivaro::win32 {

namespace {

constexpr wchar_t MainFrmClass[] = L"TMainFrm";

enum CommandId : int {
    IdLogoImage = 10,
    IdKestrovaSB,
    IdStarSB,
    IdMemo1,
    IdEasyItem = 100,
    IdColourItem = 200, // + the item's colour count
};

constexpr COLORREF SkyBlue = RGB((layout::SkyBlue >> 16) & 0xFF, (layout::SkyBlue >> 8) & 0xFF, layout::SkyBlue & 0xFF);

// As the shell labels it; an empty description leaves the proxy's, and the
// tooltip is read by the screen readers themselves.
void Annotate(HWND control, LONG role, const ControlLabels& labels)
{
    win32::Annotate(control, Wide(labels.Name), role, Wide(labels.Description));
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceExists(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The window's face, or the closest one this system has. Chinese glyphs come
// from the system's font links, as on a Chinese Windows.
const wchar_t* ShellFace()
{
    for (const wchar_t* face : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"})
        if (FaceExists(face))
            return face;
    return L"MS Shell Dlg";
}

// One for the program's life: the window class paints with it.
HBRUSH SkyBlueBrush()
{
    static const HBRUSH brush = CreateSolidBrush(SkyBlue);
    return brush;
}

RECT Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

void RaiseToTop(HWND control)
{
    // Later controls lie above earlier ones.
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

} // namespace

TMainFrm::TMainFrm(HINSTANCE instance, const WindowDescription& description)
    : Description(description),
      Instance(instance),
      ApplicationTitle(Wide(description.ApplicationTitle))
{
    HDC screen = GetDC(nullptr);
    Dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (Dpi <= 0)
        Dpi = 96;
    Background = SkyBlueBrush();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, MainFrmClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = SkyBlueBrush();
        wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(TIVARO_ICON_BLOCKS), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(TIVARO_ICON_BLOCKS), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        wc.lpszClassName = MainFrmClass;
        RegisterClassExW(&wc);
    }

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, Scaled(Description.ClientSize.Width), Scaled(Description.ClientSize.Height)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    CreateWindowExW(0, MainFrmClass, Wide(Description.Caption).c_str(), style, layout::WindowPosition.X,
                    layout::WindowPosition.Y, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                    instance, this);
    if (Window)
        CreateControls();
}

TMainFrm::~TMainFrm()
{
    if (Window && IsWindow(Window))
        DestroyWindow(Window);
    if (StartPopupMenu)
        DestroyMenu(StartPopupMenu); // with its submenu
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(MemoFont), static_cast<HGDIOBJ>(LogoBitmap)})
        if (object)
            DeleteObject(object);
}

void TMainFrm::CreateControls()
{
    // Created bottom to top, each raised above the ones before it.
    MainImage = std::make_unique<BoardImage>(Instance, Window,
                                             Bounds(Scaled(layout::BoardPosition.X), Scaled(layout::BoardPosition.Y),
                                                    Scaled(Description.BoardSize.Width),
                                                    Scaled(Description.BoardSize.Height)),
                                             Background);
    // The board's window text is its description; its name comes with its cells.
    SetWindowTextW(MainImage->Handle(), Wide(LabelsOf(ShellControl::Board, Description).Description).c_str());
    MainImage->KeyDown = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return PlayKey(message, wParam, lParam);
    };
    RaiseToTop(MainImage->Handle());

    const Picture logo = LoadPicture(Instance, TIVARO_BITMAP_LOGO);
    const int logoWidth = Scaled(layout::LogoSize.Width), logoHeight = Scaled(layout::LogoSize.Height);
    LogoBitmap = ToBitmap(Resized(logo, {0, 0, logo.Width, logo.Height}, logoWidth, logoHeight));
    LogoImage = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_BITMAP | SS_NOTIFY,
                                Scaled(layout::LogoPosition.X), Scaled(layout::LogoPosition.Y), logoWidth, logoHeight,
                                Window, reinterpret_cast<HMENU>(IdLogoImage), Instance, nullptr);
    SendMessageW(LogoImage, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LogoBitmap));
    // A picture with no text: the standard proxy could not name it.
    Annotate(LogoImage, ROLE_SYSTEM_LINK, LabelsOf(ShellControl::Logo, Description));
    RaiseToTop(LogoImage);

    const int glyphSide = Scaled(layout::GlyphSize.Width);
    auto glyph = [&](int id) {
        const Picture strip = LoadPicture(Instance, id);
        // The first of the strip's two glyphs; the second is the disabled look.
        return Resized(strip, {0, 0, strip.Height, strip.Height}, glyphSide, glyphSide);
    };
    auto buttonAt = [&](PixelPoint p) {
        return Bounds(Scaled(p.X), Scaled(p.Y), Scaled(layout::SpeedButtonSize.Width),
                      Scaled(layout::SpeedButtonSize.Height));
    };
    KestrovaSB = std::make_unique<SpeedButton>(Instance, Window, IdKestrovaSB, buttonAt(layout::KestrovaPosition),
                                               glyph(TIVARO_BITMAP_PADLOCK_GLYPH), Background);
    SetWindowTextW(KestrovaSB->Handle(), Wide(LabelsOf(ShellControl::Kestrova, Description).Name).c_str());
    // A class of our own: the standard proxy knows no role for it.
    Annotate(KestrovaSB->Handle(), ROLE_SYSTEM_PUSHBUTTON, LabelsOf(ShellControl::Kestrova, Description));
    RaiseToTop(KestrovaSB->Handle());
    StarSB = std::make_unique<SpeedButton>(Instance, Window, IdStarSB, buttonAt(layout::StartPosition),
                                           glyph(TIVARO_BITMAP_START_GLYPH), Background);
    SetWindowTextW(StarSB->Handle(), Wide(LabelsOf(ShellControl::Start, Description).Name).c_str());
    Annotate(StarSB->Handle(), ROLE_SYSTEM_PUSHBUTTON, LabelsOf(ShellControl::Start, Description));
    RaiseToTop(StarSB->Handle());

    // Not read-only: the player may type in it; nothing reads it.
    Memo1 = CreateWindowExW(0, L"EDIT", nullptr,
                            WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN |
                                ES_AUTOVSCROLL | (Description.MemoVisible ? WS_VISIBLE : 0),
                            Scaled(Description.MemoPosition.X), Scaled(Description.MemoPosition.Y),
                            Scaled(layout::MemoSize.Width), Scaled(layout::MemoSize.Height), Window,
                            reinterpret_cast<HMENU>(IdMemo1), Instance, nullptr);
    MemoFont = CreateFontW(-Scaled(layout::MemoFontPixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           ShellFace());
    SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(MemoFont), FALSE);
    SetWindowTextW(Memo1, WithCrLf(Wide(texts::Instructions)).c_str());
    SetWindowSubclass(Memo1, MemoProc, 0, reinterpret_cast<DWORD_PTR>(this));
    // An edit's standard name is the label before it; the panel has none.
    Annotate(Memo1, ROLE_SYSTEM_TEXT, LabelsOf(ShellControl::Instructions, Description));
    RaiseToTop(Memo1);

    Tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, Instance,
                               nullptr);
    // Wide enough for the promotion's lines, which then break where they say.
    SendMessageW(Tooltips, TTM_SETMAXTIPWIDTH, 0, Scaled(600));
    AddTooltip(LogoImage, Wide(LabelsOf(ShellControl::Logo, Description).Tooltip));
    AddTooltip(KestrovaSB->Handle(), Wide(LabelsOf(ShellControl::Kestrova, Description).Tooltip));
    AddTooltip(StarSB->Handle(), Wide(LabelsOf(ShellControl::Start, Description).Tooltip));

    BuildStartPopupMenu();
}

// Tab and Shift+Tab move the focus along the tab order, as in a dialog,
// instead of typing a tab into the panel; the play's keys go to the play.
LRESULT CALLBACK TMainFrm::MemoProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
{
    auto* frm = reinterpret_cast<TMainFrm*>(self);
    const bool tabDown = GetKeyState(VK_TAB) < 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
            if (HWND next = GetNextDlgTabItem(GetParent(control), control, GetKeyState(VK_SHIFT) < 0))
                SetFocus(next);
            return 0;
        }
        [[fallthrough]];
    case WM_SYSKEYDOWN:
        if (frm->PlayKey(message, wParam, lParam))
            return 0;
        break;
    case WM_CHAR:
        // The tab character TranslateMessage made of that key.
        if (wParam == L'\t' && tabDown)
            return 0;
        break;
    case WM_CONTEXTMENU:
        // From the keyboard, the menu key and Shift+F10 open the start menu.
        if (lParam == -1 && MenuKeyOpensStartMenu(frm->Description))
            return 0;
        break;
    default: break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

bool TMainFrm::PlayKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Play || (message != WM_KEYDOWN && message != WM_SYSKEYDOWN))
        return false;
    // Bit 30: the key was already down, an auto-repeat. Bit 24, an extended
    // key: the keypad's Enter, or the arrows and the keys above them beside
    // the keypad.
    const bool extended = (lParam & (LPARAM{1} << 24)) != 0;
    const bool keypad = wParam == VK_RETURN ? extended
                                            : !extended && ((wParam >= VK_PRIOR && wParam <= VK_DOWN) ||
                                                            wParam == VK_INSERT || wParam == VK_DELETE);
    const KeyPress key{uint32_t(wParam),         GetKeyState(VK_SHIFT) < 0,         GetKeyState(VK_CONTROL) < 0,
                       GetKeyState(VK_MENU) < 0, (lParam & (LPARAM{1} << 30)) != 0, keypad};
    return Play->KeyDown(key);
}

void TMainFrm::AddTooltip(HWND control, const std::wstring& text)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Window;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(Tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainFrm::BuildStartPopupMenu()
{
    StartPopupMenu = CreatePopupMenu();
    AppendMenuW(StartPopupMenu, MF_STRING, IdEasyItem, Wide(texts::StartGame).c_str());
    AppendMenuW(StartPopupMenu, MF_SEPARATOR, 0, nullptr);
    SpliteXItem = CreatePopupMenu();
    for (int32_t count : ColourCounts) {
        std::wstring caption = std::to_wstring(count);
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        item.fType = MFT_STRING | MFT_RADIOCHECK;
        // The command id carries the count: a caption is never read back.
        item.wID = UINT(IdColourItem + count);
        item.dwTypeData = caption.data();
        InsertMenuItemW(SpliteXItem, GetMenuItemCount(SpliteXItem), TRUE, &item);
    }
    CheckColourItem(FirstColourCount);
    AppendMenuW(StartPopupMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(SpliteXItem), Wide(texts::SetColourCount).c_str());
}

void TMainFrm::Show(int showCommand)
{
    ShowWindow(Window, showCommand);
    UpdateWindow(Window);
    // The first control in the tab order takes the focus, where it is shown.
    if (Description.MemoVisible && IsWindowVisible(Memo1))
        SetFocus(Memo1);
}

bool TMainFrm::OnGameMessage(UINT, WPARAM, LPARAM) { return false; }

void TMainFrm::TellPlayWhetherSeen(bool seen)
{
    if (Play)
        Play->WindowSeen(seen);
}

LRESULT TMainFrm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            TellPlayWhetherSeen(false);
        else if (IsWindowVisible(Window))
            TellPlayWhetherSeen(true);
        break;
    case WM_SHOWWINDOW:
        // Sent before the change: wParam tells what the window becomes.
        TellPlayWhetherSeen(wParam != FALSE && !IsIconic(Window));
        break;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (PlayKey(message, wParam, lParam))
            return 0;
        break;
    case WM_ACTIVATE:
        // The control that had the focus gets it back, as in a dialog;
        // DefWindowProc would give it to the frame.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            FocusKept = focus && IsChild(Window, focus) ? focus : nullptr;
        } else if (FocusKept && IsWindowVisible(FocusKept) && !HIWORD(wParam)) {
            SetFocus(FocusKept);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == LogoImage) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        auto* dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, SkyBlue);
        return reinterpret_cast<LRESULT>(Background);
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_NCDESTROY: {
        // The last message: this object no longer answers for the window.
        const HWND window = Window;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        Window = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        if (Play && OnGameMessage(message, wParam, lParam))
            return 0;
        break;
    }
    return DefWindowProcW(Window, message, wParam, lParam);
}

void TMainFrm::OnCommand(int id, int code)
{
    if (!Play)
        return;
    if (id >= IdColourItem + ColourCounts.front() && id <= IdColourItem + ColourCounts.back()) {
        Play->X3Click(id - IdColourItem);
        return;
    }
    switch (id) {
    case IdEasyItem: Play->EasyItemClick(); break;
    case IdStarSB: Play->StarSBClick(); break;
    case IdKestrovaSB: Play->KestrovaSBClick(); break;
    case IdLogoImage:
        // A double click's second press is not another click.
        if (code == STN_CLICKED)
            Play->LogoImageClick();
        break;
    default: break;
    }
}

void TMainFrm::SetTooltipHidePause(int32_t ms)
{
    SendMessageW(Tooltips, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(ms, 0));
}

void TMainFrm::SetKestrovaHint(std::string_view text)
{
    const std::wstring hint = WithCrLf(Wide(text));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Window;
    tool.uId = reinterpret_cast<UINT_PTR>(KestrovaSB->Handle());
    tool.lpszText = const_cast<wchar_t*>(hint.c_str());
    SendMessageW(Tooltips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainFrm::SetKestrovaVisible(bool visible) { ShowWindow(KestrovaSB->Handle(), visible ? SW_SHOWNA : SW_HIDE); }

void TMainFrm::PopupStartMenu()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu(StartPopupMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, Window,
                   nullptr);
}

void TMainFrm::PopupStartMenuAtStartButton()
{
    RECT button{};
    GetWindowRect(StarSB->Handle(), &button);
    TrackPopupMenu(StartPopupMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, button.left, button.bottom, 0, Window,
                   nullptr);
}

void TMainFrm::FocusBoard() { SetFocus(MainImage->Handle()); }

void TMainFrm::CheckColourItem(int32_t count)
{
    CheckMenuRadioItem(SpliteXItem, IdColourItem + ColourCounts.front(), IdColourItem + ColourCounts.back(),
                       UINT(IdColourItem + count), MF_BYCOMMAND);
}

void TMainFrm::HideInstructions()
{
    if (GetFocus() == Memo1)
        SetFocus(Window);
    ShowWindow(Memo1, SW_HIDE);
}

void TMainFrm::OpenAddress(std::string_view address)
{
    // shell32 and the libraries it pulls in come at the first address opened:
    // imported, they cost every start about 0.9 MB and their set-up under Wine.
    static const auto shellExecute = [] {
        decltype(&::ShellExecuteW) function = nullptr;
        Find(LoadSystemLibrary(L"shell32.dll"), "ShellExecuteW", function);
        return function;
    }();
    if (shellExecute)
        shellExecute(Window, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

void TMainFrm::DescribeBoard(std::string_view description) { MainImage->Describe(Wide(description)); }

void TMainFrm::SetStartHint(std::string_view hint)
{
    // The window's own name and role, with the hint as its description.
    Annotate(Window, {}, ROLE_SYSTEM_CLIENT, Wide(hint));
}

void TMainFrm::Announce(std::string_view words) { MainImage->Announce(Wide(words)); }

bool TMainFrm::ScreenReaderListening() const
{
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
}

void TMainFrm::ShowMessage(std::string_view text)
{
    // A press on the board holds the mouse: the box's button must get it.
    if (GetCapture())
        ReleaseCapture();
    MessageBoxW(Window, Wide(text).c_str(), ApplicationTitle.c_str(), MB_OK);
}

} // namespace tivaro::win32
