/*
 * Turns bitmap resources into pixel arrays and GDI bitmaps, and runs two kinds of child window, a
 * drawing board and a flat button. The game draws straight into the memory that Surface() hands
 * out; Present() only marks areas as dirty, and the next WM_PAINT copies them to the screen. Input
 * reaches OnMessage, which passes it to the board's callbacks or, for a button, turns a press and
 * release into WM_COMMAND for the parent. Both windows use mouse capture to follow a press beyond
 * their edges. The background brush is borrowed, so the destructors leave it alone.
 */
#include "win32/Controls.h"

#include "win32/UiaNotification.h"

#include <windowsx.h>

#include <algorithm>

namespace tivaro::win32 {

namespace {

constexpr wchar_t BoardClass[] = L"TivaroBoardImage";
constexpr wchar_t SpeedButtonClass[] = L"TivaroSpeedButton";

// No CS_DBLCLKS: a quick second press on the board is a press like any other.
void RegisterOnce(HINSTANCE instance, const wchar_t* name, WNDPROC proc)
{
    // The class outlives a single control, so a second button finds it registered and returns
    // here. No background brush is set, as both controls paint their whole area themselves.
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

BITMAPINFO TopDown32(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, like the canvas
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void FillSolid(HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); }

} // namespace

Picture LoadPicture(HINSTANCE instance, int id)
{
    // Stays empty until everything has succeeded, so each early return gives the caller a picture
    // with no pixels.
    Picture picture;
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return picture;
    BITMAP header{};
    GetObjectW(bitmap, sizeof header, &header);
    BITMAPINFO info = TopDown32(header.bmWidth, header.bmHeight);
    std::vector<uint32_t> pixels(size_t(header.bmWidth) * size_t(header.bmHeight));
    HDC screen = GetDC(nullptr);
    // Converts whatever colour depth the resource has to 32 bits. The bitmap must not be selected
    // into a device context during this call.
    const int rows = GetDIBits(screen, bitmap, 0, UINT(header.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    if (rows != header.bmHeight)
        return picture;
    // The top byte carries no colour here. Clearing it lets pixels be compared and replaced as
    // whole numbers, as the SpeedButton constructor does.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    picture = {header.bmWidth, header.bmHeight, std::move(pixels)};
    return picture;
}

Picture Resized(const Picture& picture, RECT part, int32_t width, int32_t height)
{
    // Starts out all zero and goes back that way when the source is empty. A button glyph made
    // from it has 0 as its see-through colour too, so the button shows plain background instead of
    // a black square.
    Picture out{width, height, std::vector<uint32_t>(size_t(std::max(width, 0)) * size_t(std::max(height, 0)))};
    const int32_t partWidth = part.right - part.left;
    const int32_t partHeight = part.bottom - part.top;
    if (picture.Pixels.empty() || partWidth <= 0 || partHeight <= 0)
        return out;
    for (int32_t y = 0; y < height; ++y) {
        // Multiplies before dividing, in 64 bits so that the product cannot overflow. Going from
        // 16 rows to 32, rows 0 and 1 read source row 0, and row 31 reads 31 * 16 / 32 = 15. The
        // clamp keeps a part that reaches outside the picture from reading beyond its pixels.
        const int32_t sy = std::clamp(int32_t(part.top) + int32_t(int64_t{y} * partHeight / height), 0,
                                      picture.Height - 1);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = std::clamp(int32_t(part.left) + int32_t(int64_t{x} * partWidth / width), 0,
                                          picture.Width - 1);
            out.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                picture.Pixels[size_t(sy) * size_t(picture.Width) + size_t(sx)];
        }
    }
    return out;
}

HBITMAP ToBitmap(const Picture& picture)
{
    BITMAPINFO info = TopDown32(picture.Width, picture.Height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels need no padding, so the array's layout matches the bitmap's and one
    // flat copy will do. The caller owns the bitmap and must delete it.
    if (bitmap && bits)
        std::copy(picture.Pixels.begin(), picture.Pixels.end(), static_cast<uint32_t*>(bits));
    return bitmap;
}

// ---- BoardImage

BoardImage::BoardImage(HINSTANCE instance, HWND parent, RECT bounds, HBRUSH background)
    : Background(background),
      Cursor(LoadCursorW(nullptr, IDC_ARROW))
{
    // Proc stores the handle in Window during WM_NCCREATE, from the pointer passed as the last
    // argument, so the result of CreateWindowExW is not needed. Messages sent during creation
    // already reach OnMessage, which is why the members it uses are initialised before this point.
    RegisterOnce(instance, BoardClass, Proc);
    CreateWindowExW(0, BoardClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                    bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr, instance, this);
}

BoardImage::~BoardImage()
{
    DisconnectBoardObject(Accessible);
    if (Bitmap)
        DeleteObject(Bitmap);
}

PixelBuffer BoardImage::Surface()
{
    RECT client{};
    GetClientRect(Window, &client);
    const int32_t width = client.right, height = client.bottom;
    // A change of size throws the old drawing away, and the caller gets a white surface to draw on
    // again. Pointers from an earlier call are then no longer valid.
    if (!Bitmap || width != BitmapWidth || height != BitmapHeight) {
        if (Bitmap)
            DeleteObject(Bitmap);
        BITMAPINFO info = TopDown32(width, height);
        Bits = nullptr;
        Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &Bits, nullptr, 0);
        if (!Bitmap || !Bits) {
            Bitmap = nullptr;
            BitmapWidth = BitmapHeight = 0;
            // An empty buffer tells the caller there is nothing to draw on. With the size reset,
            // the next call tries again.
            return {};
        }
        BitmapWidth = width;
        BitmapHeight = height;
        std::fill_n(static_cast<uint32_t*>(Bits), size_t(width) * size_t(height), 0xFFFFFFFFu);
    }
    // The stride is in bytes: a board 400 pixels wide has rows of 1600.
    return {static_cast<uint8_t*>(Bits), ptrdiff_t{BitmapWidth} * 4, BitmapWidth, BitmapHeight};
}

// Nothing is drawn here: Windows merges the invalid areas and sends WM_PAINT later. FALSE skips
// the erase, which would be wasted as the bitmap covers the area.
void BoardImage::Present() { InvalidateRect(Window, nullptr, FALSE); }

void BoardImage::Present(std::span<const PixelRect> changed)
{
    for (const PixelRect& r : changed) {
        const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
        InvalidateRect(Window, &rect, FALSE);
    }
}

void BoardImage::SetCursor(BoardCursor cursor)
{
    // Every pointer move sets one: the two shared cursors, looked up once.
    static const HCURSOR Hand = LoadCursorW(nullptr, IDC_HAND), Arrow = LoadCursorW(nullptr, IDC_ARROW);
    Cursor = cursor == BoardCursor::Hand ? Hand : Arrow;
    // Set now: a captured pointer gets no WM_SETCURSOR.
    ::SetCursor(Cursor);
}

void BoardImage::FocusCell(std::optional<CellPos> cell)
{
    const bool was = FocusedCell.has_value();
    // Stored before any event goes out, so a client that reacts by asking for the focused cell
    // gets the new one. It is kept without the focus as well.
    FocusedCell = cell;
    if (GetFocus() != Window)
        return;
    // Back to the board itself only when a cell had the focus: a deal's
    // SetFocus has told of the board already.
    if (cell)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, Window, OBJID_CLIENT, BoardChildId(AccessibleCells(), *cell));
    else if (was)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, Window, OBJID_CLIENT, CHILDID_SELF);
}

void BoardImage::Describe(const std::wstring& description)
{
    // The text changes before the event, so a listener that reads it back gets the new words.
    SetWindowTextW(Window, description.c_str());
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Window, OBJID_CLIENT, CHILDID_SELF);
}

void BoardImage::Announce(const std::wstring& words)
{
    // The focused cell's name, told again: all an MSAA reader hears of the
    // words (see shell/ToldWords.h).
    if (GetFocus() == Window && FocusedCell)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, OBJID_CLIENT, BoardChildId(AccessibleCells(), *FocusedCell));
    // Only once a client has asked for the board: a mouse player loads nothing.
    if (Accessible)
        RaiseUiaNotification(Window, words);
}

void BoardImage::Pressed(MouseButton button, LPARAM lParam)
{
    // Keeps the moves coming while the button is held, also off the board.
    SetCapture(Window);
    if (MouseDown)
        MouseDown(button, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT BoardImage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1; // WM_PAINT covers every pixel
    case WM_PAINT: Paint(); return 0;
    case WM_SETCURSOR:
        // Borders and other non-client parts are left to DefWindowProcW. TRUE ends the handling,
        // so the cursor set here stays.
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(Cursor);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        // The macros keep the sign: while a press holds the capture, a pointer left of or above
        // the board gives negative coordinates, which an unsigned LOWORD would turn into values
        // near 65535.
        if (MouseMove)
            MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (KeyDown && KeyDown(message, wParam, lParam))
            return 0;
        // Keys the play does not use go on to DefWindowProcW, which keeps system keys such as
        // Alt+F4 working.
        break;
    case WM_GETOBJECT:
        // The id is a DWORD: compared as a LONG, sign extension would miss it.
        if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT)
            if (const LRESULT object = AnswerBoardObject(Accessible, Window, *this, wParam))
                return object;
        break;
    // The window can be destroyed well before this object, so clients are cut off now and not only
    // in the destructor.
    case WM_DESTROY: DisconnectBoardObject(Accessible); break;
    case WM_LBUTTONDOWN: Pressed(MouseButton::Left, lParam); return 0;
    case WM_RBUTTONDOWN: Pressed(MouseButton::Right, lParam); return 0;
    case WM_MBUTTONDOWN: Pressed(MouseButton::Middle, lParam); return 0;
    case WM_XBUTTONDOWN: Pressed(MouseButton::Other, lParam); return TRUE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        // The key state describes the buttons still down after this release. With left and right
        // held, letting go of left leaves MK_RBUTTON set and the capture stays until right is up
        // too. The capture may already be gone, for example when a press opened a message box,
        // hence the second test.
        if (!(GET_KEYSTATE_WPARAM(wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) &&
            GetCapture() == Window)
            ReleaseCapture();
        return message == WM_XBUTTONUP ? TRUE : 0;
    default: break;
    }
    return DefWindowProcW(Window, message, wParam, lParam);
}

void BoardImage::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Window, &ps);
    if (Bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, Bitmap);
        // Copies only the invalid rectangle, at the same coordinates in source and target, so a
        // small change stays cheap.
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        // Takes the bitmap out of the device context again, since Surface() could not delete it
        // while it was selected.
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        // No bitmap before the first drawing: the window shows through.
        FillSolid(dc, ps.rcPaint, Background);
    }
    EndPaint(Window, &ps);
}

// ---- SpeedButton

SpeedButton::SpeedButton(HINSTANCE instance, HWND parent, int id, RECT bounds, const Picture& glyph, HBRUSH background)
    : Id(id),
      GlyphSize{glyph.Width, glyph.Height},
      Background(background)
{
    LOGBRUSH brush{};
    GetObjectW(background, sizeof brush, &brush);
    // A COLORREF keeps red in its low byte, while pictures keep it in the third: 0x00336699
    // becomes 0x00996633.
    const uint32_t backgroundPixel = uint32_t{GetRValue(brush.lbColor)} << 16 |
                                     uint32_t{GetGValue(brush.lbColor)} << 8 | GetBValue(brush.lbColor);
    Picture face = glyph;
    if (!face.Pixels.empty()) {
        // The first pixel of the last row, so index 15 * 16 = 240 in a 16 x 16 glyph. It is copied
        // out because the replacement overwrites that very pixel.
        const uint32_t seeThrough = face.Pixels[size_t(face.Height - 1) * size_t(face.Width)];
        std::replace(face.Pixels.begin(), face.Pixels.end(), seeThrough, backgroundPixel);
    }
    Glyph = ToBitmap(face);
    RegisterOnce(instance, SpeedButtonClass, Proc);
    CreateWindowExW(0, SpeedButtonClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                    bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

SpeedButton::~SpeedButton()
{
    if (Glyph)
        DeleteObject(Glyph);
}

LRESULT SpeedButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_MOUSEMOVE: {
        // Capture changes cancel the leave tracking: arm it again as needed.
        if (!Tracking) {
            // One request yields one WM_MOUSELEAVE, so the flag saves asking again on every move
            // and is cleared when the message arrives.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Window, 0};
            Tracking = TrackMouseEvent(&track) != FALSE;
        }
        RECT client{};
        GetClientRect(Window, &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Captured moves also come from outside the button, so the position decides and not the
        // mere arrival of a move.
        SetHot(PtInRect(&client, at) != FALSE);
        return 0;
    }
    case WM_MOUSELEAVE:
        Tracking = false;
        SetHot(false);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Held = true;
        SetCapture(Window);
        InvalidateRect(Window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // Read and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that
        // handler would otherwise take this release for a lost press.
        const bool wasHeld = Held;
        Held = false;
        if (GetCapture() == Window)
            ReleaseCapture();
        Tracking = false;
        RECT client{};
        GetClientRect(Window, &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool inside = PtInRect(&client, at) != FALSE;
        SetHot(inside);
        InvalidateRect(Window, nullptr, FALSE);
        // Dragging off before the release cancels the click. The message goes last because the
        // parent handles it before SendMessageW returns and may open a menu or a box, so the
        // button's own state is settled by then.
        if (wasHeld && inside)
            SendMessageW(GetParent(Window), WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), reinterpret_cast<LPARAM>(Window));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Something else took the mouse during a press: the button comes up and no click follows.
        if (Held) {
            Held = false;
            InvalidateRect(Window, nullptr, FALSE);
        }
        return 0;
    // A click brings the window to the front like any other; the button
    // still never takes the focus, since it never calls SetFocus.
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    default: break;
    }
    return DefWindowProcW(Window, message, wParam, lParam);
}

void SpeedButton::SetHot(bool hot)
{
    // Moves arrive in a stream; only a real change is worth a repaint.
    if (hot == Hot)
        return;
    Hot = hot;
    InvalidateRect(Window, nullptr, FALSE);
}

void SpeedButton::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Window, &ps);
    RECT client{};
    GetClientRect(Window, &client);
    // Composed off screen, then shown in one go: no flicker on hover.
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's device context, because a new memory one holds a monochrome bitmap
    // and would yield another.
    HBITMAP face = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, face);
    FillSolid(memory, client, Background);
    if (Glyph) {
        HDC glyph = CreateCompatibleDC(dc);
        HGDIOBJ oldGlyph = SelectObject(glyph, Glyph);
        // Centred, and shifted one pixel right and down while held: a 16 pixel glyph on a 25 pixel
        // button starts at 4, or at 5 when pressed.
        BitBlt(memory, (client.right - GlyphSize.cx) / 2 + (Held ? 1 : 0),
               (client.bottom - GlyphSize.cy) / 2 + (Held ? 1 : 0), GlyphSize.cx, GlyphSize.cy, glyph, 0, 0, SRCCOPY);
        SelectObject(glyph, oldGlyph);
        DeleteDC(glyph);
    }
    // Held wins over Hot, so a pressed button looks sunken even with the mouse over it.
    if (Held)
        DrawEdge(memory, &client, BDR_SUNKENOUTER, BF_RECT);
    else if (Hot)
        DrawEdge(memory, &client, BDR_RAISEDINNER, BF_RECT);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The old bitmap goes back first, as one that is still selected cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(face);
    DeleteDC(memory);
    EndPaint(Window, &ps);
}

} // namespace tivaro::win32
