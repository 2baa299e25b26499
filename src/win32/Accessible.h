#pragma once
// MSAA for the window's controls. Nothing here is made before a client asks
// (WM_GETOBJECT): a mouse player pays for none of it.
//
// The board is a table whose cells are simple elements with child ids
// 1..cols x rows, row by row from the top-left: id = (row - 1) x cols + col,
// the order a screen reader reads a table in. The other controls keep the
// standard proxy's object, with the name, role and description it cannot
// know put over it.
#include "common/Board.h"
#include "shell/BoardCellNames.h"

#include <windows.h>

#include <oleacc.h>

#include <optional>
#include <string>

namespace tivaro::win32 {

// What the board's object reads, on demand; it never changes the game.
class AccessibleBoardSource : public BoardCellNames {
public:
    // The keyboard cursor's cell, none while it is hidden.
    virtual std::optional<CellPos> AccessibleFocusedCell() const = 0;

protected:
    ~AccessibleBoardSource() = default;
};

LONG BoardChildId(BoardSize size, CellPos cell);
std::optional<CellPos> BoardCellOf(BoardSize size, LONG childId);

// The board's object. The window holds one reference and drops it with
// Disconnect() when it goes; a client may hold on to it after that and
// then gets RPC_E_DISCONNECTED from every call.
class BoardAccessible;

// The answer to WM_GETOBJECT for OBJID_CLIENT on the board: *held is made at
// the first request and kept, so the board's events and its object agree.
// Returns 0 (let DefWindowProc answer) when it cannot be made.
LRESULT AnswerBoardObject(BoardAccessible*& held, HWND board, const AccessibleBoardSource& source, WPARAM wParam);
// The window is going: the object stops reading the source, and remote
// clients are cut off.
void DisconnectBoardObject(BoardAccessible*& held);

// A control read through its standard proxy, but with this name, role and
// description (none: the proxy's); for the logo, the speed buttons, the
// instructions panel and the main window. Lasts as long as the window.
void Annotate(HWND control, std::wstring name, LONG role, std::wstring description = {});

} // namespace tivaro::win32
