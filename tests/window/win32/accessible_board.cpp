// The board's accessible object (src/win32/Accessible.cpp) in-process, on a
// window of its own over a board of known names: child ids map to cells row
// by row, navigation and hit tests stay on the board, the focus follows the
// cursor's cell, and a client that holds the object past the window's end
// gets RPC_E_DISCONNECTED instead of reaching the gone board. Prints one
// line per fault and "ok" when there is none; exits 0 only then.
#include "common/Board.cpp"
#include "win32/Accessible.cpp"
#include "win32/Text.cpp"

#include <cstdio>
#include <memory>

using namespace tivaro;
using namespace tivaro::win32;

namespace {

int Faults = 0;

void Check(bool good, const char* what)
{
    if (!good) {
        std::printf("fault: %s\n", what);
        ++Faults;
    }
}

// A fixed 10 by 16 board whose cells are named "column,row", both counted from 1, so a check can
// work out the name it expects from the child id alone.
struct Cells final : AccessibleBoardSource {
    BoardSize AccessibleCells() const override { return {10, 16}; }
    std::string CellName(CellPos cell) const override
    {
        return std::to_string(cell.Col) + "," + std::to_string(cell.Row);
    }
    std::optional<CellPos> AccessibleFocusedCell() const override { return Focused; }
    // Set by the test to move the cursor; an empty value stands for a hidden cursor.
    std::optional<CellPos> Focused;
};

std::unique_ptr<Cells> Source;
// BoardProc passes this same pointer when it answers WM_GETOBJECT and when it disconnects, so both
// act on one object.
BoardAccessible* Held = nullptr;

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // OBJID_CLIENT is negative, and in a 64-bit lParam it may arrive sign-extended or
    // zero-extended. Cutting it to 32 bits first makes both forms compare equal. An answer of zero
    // falls through to DefWindowProcW.
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT)
        if (const LRESULT object = AnswerBoardObject(Held, window, *Source, wParam))
            return object;
    if (message == WM_DESTROY)
        DisconnectBoardObject(Held);
    return DefWindowProcW(window, message, wParam, lParam);
}

VARIANT Child(LONG id)
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A null BSTR and an empty one both come back as an empty string, so a caller that must tell a
// failure from an empty name passes result.
std::wstring NameOf(IAccessible* board, LONG id, HRESULT* result = nullptr)
{
    BSTR name = nullptr;
    const HRESULT hr = board->get_accName(Child(id), &name);
    if (result)
        *result = hr;
    std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    SysFreeString(name);
    return text;
}

LONG Navigate(IAccessible* board, LONG from, long direction)
{
    VARIANT end{};
    const HRESULT hr = board->accNavigate(direction, Child(from), &end);
    // -1 stands for "no move", whether the call failed or returned no child id; it cannot be
    // mistaken for CHILDID_SELF, which is 0, or for a cell, which counts from 1.
    return hr == S_OK && end.vt == VT_I4 ? end.lVal : -1;
}

} // namespace

int wmain()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSW wc{};
    wc.lpfnWndProc = BoardProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TivaroTestBoard";
    RegisterClassW(&wc);
    // 210 x 336: cells of 21 pixels.
    HWND board = CreateWindowExW(0, wc.lpszClassName, L"10 × 16，剩余 3 个方块", WS_POPUP | WS_VISIBLE, 100, 50, 210,
                                 336, nullptr, nullptr, wc.hInstance, nullptr);
    // BoardProc dereferences Source to answer WM_GETOBJECT, so it has to be filled before the
    // object is requested below.
    Source = std::make_unique<Cells>();
    IAccessible* object = nullptr;
    if (!board || FAILED(AccessibleObjectFromWindow(board, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                    reinterpret_cast<void**>(&object))) ||
        !object) {
        std::printf("fault: no object\n");
        return 1;
    }

    long count = 0;
    object->get_accChildCount(&count);
    Check(count == 160, "child count");
    Check(NameOf(object, CHILDID_SELF) == L"棋盘", "the board's name");
    // A cell's id is (row - 1) * 10 + column: id 11 is column 1 of row 2, and id 160 is (16 - 1) *
    // 10 + 10.
    Check(NameOf(object, 1) == L"1,1" && NameOf(object, 10) == L"10,1" && NameOf(object, 11) == L"1,2" &&
              NameOf(object, 160) == L"10,16",
          "ids row by row from the top-left");
    HRESULT hr = S_OK;
    NameOf(object, 161, &hr);
    Check(hr == E_INVALIDARG, "an id past the last cell");
    BSTR description = nullptr;
    object->get_accDescription(Child(CHILDID_SELF), &description);
    Check(description && std::wstring(description) == L"10 × 16，剩余 3 个方块", "the description is the window text");
    SysFreeString(description);

    Check(Navigate(object, CHILDID_SELF, NAVDIR_FIRSTCHILD) == 1 && Navigate(object, CHILDID_SELF, NAVDIR_LASTCHILD) == 160,
          "first and last child");
    // Next and previous follow the ids, so they cross from the end of one row to the start of the
    // following one; left and right, checked next, do not.
    Check(Navigate(object, 10, NAVDIR_NEXT) == 11 && Navigate(object, 11, NAVDIR_PREVIOUS) == 10, "next and previous");
    // Ids 10 and 11 sit at the right and left edges, 5 is in the top row, and 155 = 15 * 10 + 5 is
    // in the bottom one.
    Check(Navigate(object, 10, NAVDIR_RIGHT) == -1 && Navigate(object, 11, NAVDIR_LEFT) == -1 &&
              Navigate(object, 5, NAVDIR_UP) == -1 && Navigate(object, 155, NAVDIR_DOWN) == -1,
          "the edges hold");
    Check(Navigate(object, 5, NAVDIR_DOWN) == 15 && Navigate(object, 15, NAVDIR_LEFT) == 14, "moves across the board");

    long left = 0, top = 0, width = 0, height = 0;
    object->accLocation(&left, &top, &width, &height, Child(13));
    // Id 13 is column 3, row 2. The popup has no border or caption, so its cells start at the
    // window's own corner (100, 50), which puts this one at (142, 71).
    Check(left == 100 + 2 * 21 && top == 50 + 21 && width == 21 && height == 21, "cell 3,2's place on the screen");
    VARIANT hit{};
    object->accHitTest(left + 10, top + 10, &hit);
    Check(hit.vt == VT_I4 && hit.lVal == 13, "a hit test finds cell 3,2");
    // One pixel left of and above the window's corner.
    object->accHitTest(99, 49, &hit);
    Check(hit.vt == VT_EMPTY, "a hit test off the board");

    SetFocus(board);
    Source->Focused = CellPos{3, 2};
    VARIANT focus{};
    object->get_accFocus(&focus);
    Check(focus.vt == VT_I4 && focus.lVal == 13, "the cursor's cell has the focus");
    VARIANT state{};
    object->get_accState(Child(13), &state);
    Check(state.vt == VT_I4 && (state.lVal & STATE_SYSTEM_FOCUSED), "the cursor's cell is focused");
    object->get_accState(Child(CHILDID_SELF), &state);
    Check(state.vt == VT_I4 && !(state.lVal & STATE_SYSTEM_FOCUSED), "the board is not, while a cell is");
    Source->Focused.reset();
    object->get_accFocus(&focus);
    Check(focus.vt == VT_I4 && focus.lVal == CHILDID_SELF, "with the cursor hidden, the board has the focus");

    // The board goes, and what it read from with it; the client holds on.
    DestroyWindow(board);
    // DestroyWindow sends WM_DESTROY before it returns, so BoardProc has already disconnected the
    // object when its source is freed here. In the opposite order the object would still be
    // connected to a source that no longer exists.
    Source.reset();
    NameOf(object, 1, &hr);
    Check(hr == RPC_E_DISCONNECTED, "a cell's name after the board's end");
    NameOf(object, CHILDID_SELF, &hr);
    Check(hr == RPC_E_DISCONNECTED, "the name after the board's end");
    Check(object->get_accChildCount(&count) == RPC_E_DISCONNECTED, "the child count after the board's end");
    Check(object->get_accFocus(&focus) == RPC_E_DISCONNECTED, "the focus after the board's end");
    // A count of zero shows that the window's side gave up its own reference as well; anything
    // higher means one was left behind.
    Check(object->Release() == 0, "the client held the last reference");

    if (Faults == 0)
        std::printf("ok\n");
    CoUninitialize();
    return Faults == 0 ? 0 : 1;
}
