/*
 * Answers screen readers through MSAA: one object describes the board and its cells, another wraps
 * a control's standard object to change its name, role and description. AnswerBoardObject and
 * AnnotatedProc load the libraries through Msaa() when first needed and hand their object to
 * LresultFromObject. The board object is kept between requests and reads the board through a
 * borrowed source, so DisconnectBoardObject must run before that source goes away. The annotated
 * object is made anew for a request and copies its texts, so it can outlive the annotation stored
 * with the control.
 */
#include "win32/Accessible.h"

#include "shell/Texts.h"
#include "win32/SystemLibrary.h"
#include "win32/Text.h"

#include <commctrl.h>
#include <ole2.h>

#include <utility>

namespace tivaro::win32 {

namespace {

// MSAA's libraries, loaded from the system folder at the first client's
// request: a mouse player's start loads none of them (importing them cost
// start-up time under Wine). Null when one is missing.
struct MsaaLibrary {
    // Each pointer has the type of the real function, so calls through it are checked like direct
    // ones. They may be used only after Msaa() has returned non-null.
    decltype(&::LresultFromObject) LresultFromObject = nullptr;
    decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
    decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
    decltype(&::CoDisconnectObject) CoDisconnectObject = nullptr;
    decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;
};

const MsaaLibrary* Msaa()
{
    // The lambda runs once, at the first call, and its answer is kept: if a library or function is
    // missing, later calls get null too, without another try.
    static const MsaaLibrary* const loaded = []() -> const MsaaLibrary* {
        static MsaaLibrary library;
        const HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
        const HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
        const HMODULE oleaut32 = LoadSystemLibrary(L"oleaut32.dll");
        const bool found = Find(oleacc, "LresultFromObject", library.LresultFromObject) &&
                           Find(oleacc, "CreateStdAccessibleObject", library.CreateStdAccessibleObject) &&
                           Find(ole32, "CoInitializeEx", library.CoInitializeEx) &&
                           Find(ole32, "CoDisconnectObject", library.CoDisconnectObject) &&
                           Find(oleaut32, "SysAllocStringLen", library.SysAllocStringLen);
        if (!found)
            return nullptr;
        // The GUI thread's apartment: the objects are marshalled to other
        // processes through it, and their calls arrive through the program's
        // own message loop.
        const HRESULT hr = library.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, COM already initialised on this thread, passes SUCCEEDED. RPC_E_CHANGED_MODE
        // means the thread already has COM under another threading model, so COM is still there to
        // use and this is not taken as a failure.
        return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE ? &library : nullptr;
    }();
    return loaded;
}

// Objects exist only once the library is loaded, so their methods may use it.
HRESULT Text(const std::wstring& text, BSTR* out)
{
    *out = Msaa()->SysAllocStringLen(text.data(), UINT(text.size()));
    // The length is passed along, so an empty text still gives a BSTR, and null means that memory
    // ran out. The client frees the string.
    return *out ? S_OK : E_OUTOFMEMORY;
}

void Empty(VARIANT* out) { out->vt = VT_EMPTY; }

void SetChild(VARIANT* out, LONG id)
{
    out->vt = VT_I4;
    out->lVal = id;
}

std::wstring WindowText(HWND window)
{
    // One more than the length, for the terminator GetWindowTextW writes. The resize then cuts the
    // text to what was really copied; a failure returns 0 and gives an empty text.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

} // namespace

// IUnknown, IDispatch (no type information: clients call IAccessible's
// methods directly) and IOleWindow, which WindowFromAccessibleObject asks for.
class AccessibleBase : public IAccessible, public IOleWindow {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Both bases derive from IUnknown, so the object has two such pointers. COM compares
        // objects by their IUnknown, which must not vary: it is given by way of IAccessible each
        // time.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (iid == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // This reference belongs to the caller, who must release it; a refused interface takes
        // none.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&Refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local, because Refs is gone after delete this.
        const LONG left = InterlockedDecrement(&Refs);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // A count of zero tells clients there is no type information to ask for, in keeping with
        // the refusals below.
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

protected:
    AccessibleBase() = default;
    // Virtual, so that delete this in Release runs the derived destructor; protected, so that
    // outside code has to go through Release.
    virtual ~AccessibleBase() = default;

private:
    // Starts at 1 for whoever calls new. DisconnectBoardObject gives that reference back for the
    // board, AnnotatedProc for an annotated control.
    LONG Refs = 1;
};

// Child ids count from 1: CHILDID_SELF (0) is the board itself.
static_assert(CHILDID_SELF == 0);

LONG BoardChildId(BoardSize size, CellPos cell) { return LONG{ReadingIndex(size, cell) + 1}; }

std::optional<CellPos> BoardCellOf(BoardSize size, LONG childId)
{
    // Widened before the subtraction, so even the lowest LONG does not overflow. Id 1 is index 0.
    // Stepping back from the first cell asks for id 0, index -1, and relies on the lookup giving
    // no cell for it.
    return CellAtReadingIndex(size, int64_t{childId} - 1);
}

// ---- The board

class BoardAccessible final : public AccessibleBase {
public:
    // The source is borrowed, not copied: it must stay alive until Disconnect.
    BoardAccessible(HWND board, const AccessibleBoardSource& source) : Board(board), Source(&source) {}

    // A client may hold the object longer than the board lasts. From here on the methods that
    // would read the source answer RPC_E_DISCONNECTED instead.
    void Disconnect() { Source = nullptr; }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (!window)
            return E_POINTER;
        *window = Source ? Board : nullptr;
        return Source ? S_OK : RPC_E_DISCONNECTED;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (!Source)
            return RPC_E_DISCONNECTED;
        // This object stands for the window's client area, so its parent is the standard object
        // for the same window as a whole.
        return Msaa()->CreateStdAccessibleObject(Board, OBJID_WINDOW, __uuidof(IDispatch),
                                                 reinterpret_cast<void**>(parent));
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        if (!Source)
            return RPC_E_DISCONNECTED;
        // A size without columns or rows gives 0 children; the board itself is not counted.
        const BoardSize size = Source->AccessibleCells();
        *count = size.Cols > 0 && size.Rows > 0 ? long(size.Cols) * size.Rows : 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        // Cells are simple elements: the client asks this object about them.
        return cell ? S_FALSE : E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        return Text(cell ? Wide(Source->CellName(*cell)) : Wide(texts::BoardName), name);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override { return NoText(child, value); }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        *description = nullptr;
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        // The front end keeps the play's description as the window text.
        return cell ? S_FALSE : Text(WindowText(Board), description);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        Empty(role);
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        // A board with no cells to tell (the snake's) is a picture.
        const BoardSize size = Source->AccessibleCells();
        SetChild(role, cell                             ? ROLE_SYSTEM_CELL
                       : size.Cols > 0 && size.Rows > 0 ? ROLE_SYSTEM_TABLE
                                                        : ROLE_SYSTEM_GRAPHIC);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!state)
            return E_POINTER;
        Empty(state);
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        // For the board itself cell is empty, and it equals AccessibleFocusedCell() below only
        // when that is empty too. So with a cursor that cell has the focused flag and the board
        // has not; without one the board has it.
        LONG flags = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(Board))
            flags |= STATE_SYSTEM_INVISIBLE;
        // The cursor's cell has the focus while the board has it; else the board.
        if (GetFocus() == Board && cell == Source->AccessibleFocusedCell())
            flags |= STATE_SYSTEM_FOCUSED;
        SetChild(state, flags);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return NoText(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        // Either output may be null here; those given are cleared before the refusal.
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return Source ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return NoText(child, shortcut);
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        Empty(focus);
        if (!Source)
            return RPC_E_DISCONNECTED;
        // S_FALSE with an empty variant says the focus is not within the board. Otherwise the
        // answer is the cursor's cell, or id 0 for the board when there is no cursor.
        if (GetFocus() != Board)
            return S_FALSE;
        const auto cell = Source->AccessibleFocusedCell();
        SetChild(focus, cell ? BoardChildId(Source->AccessibleCells(), *cell) : CHILDID_SELF);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (!selection)
            return E_POINTER;
        Empty(selection);
        return Source ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return NoText(child, action);
    }

    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override
    {
        return Source ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        // The outputs are already zero, so a failed lookup leaves an empty rectangle.
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        if (FAILED(hr))
            return hr;
        RECT client{};
        GetClientRect(Board, &client);
        // The whole client area serves for the board itself; a cell replaces it with its own
        // rectangle.
        RECT rect = client;
        if (cell) {
            const PixelRect r = CellRect(Source->AccessibleCells(), *cell, client.right, client.bottom);
            rect = {r.Left, r.Top, r.Right, r.Bottom};
        }
        // Clients expect a screen position and a size, so only the corner is converted. A cell
        // from 40 to 60 across has width 20 wherever the window stands.
        POINT origin{rect.left, rect.top};
        ClientToScreen(Board, &origin);
        *left = origin.x;
        *top = origin.y;
        *width = rect.right - rect.left;
        *height = rect.bottom - rect.top;
        return S_OK;
    }

    // Handles three cases: from the board to its first or last child, from the board to its
    // siblings, and from cell to cell. S_FALSE with an empty end means that nothing lies that way.
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        if (!end)
            return E_POINTER;
        Empty(end);
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(start, cell);
        if (FAILED(hr))
            return hr;
        const BoardSize size = Source->AccessibleCells();
        const long count = size.Cols > 0 && size.Rows > 0 ? long(size.Cols) * size.Rows : 0;
        if (!cell) {
            if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                if (count == 0)
                    return S_FALSE;
                // Ids run from 1 to count: on a board of 9 by 9 the first child is 1 and the last
                // 81.
                SetChild(end, direction == NAVDIR_FIRSTCHILD ? 1 : count);
                return S_OK;
            }
            // The board among its siblings: the standard object knows them.
            IAccessible* standard = nullptr;
            if (FAILED(Msaa()->CreateStdAccessibleObject(Board, OBJID_CLIENT, __uuidof(IAccessible),
                                                         reinterpret_cast<void**>(&standard))))
                return S_FALSE;
            // start is CHILDID_SELF here, so it means the control to the standard object too. The
            // result is held in a local so that the temporary object can be released before
            // returning.
            const HRESULT navigated = standard->accNavigate(direction, start, end);
            standard->Release();
            return navigated;
        }
        CellPos to = *cell;
        const LONG id = BoardChildId(size, *cell);
        std::optional<CellPos> next;
        // Next and previous go by child id, one up or down. The four arrows change the column or
        // row instead, and the size check below stops them at the edge.
        switch (direction) {
        case NAVDIR_NEXT: next = BoardCellOf(size, id + 1); break;
        case NAVDIR_PREVIOUS: next = BoardCellOf(size, id - 1); break;
        case NAVDIR_LEFT: --to.Col; break;
        case NAVDIR_RIGHT: ++to.Col; break;
        case NAVDIR_UP: --to.Row; break;
        case NAVDIR_DOWN: ++to.Row; break;
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD: return S_FALSE; // a cell has no children
        default: return E_INVALIDARG;
        }
        // Next and previous leave to at the starting cell, which the board contains. Without this
        // test, next from the last cell would answer with that same cell instead of S_FALSE.
        if (direction != NAVDIR_NEXT && direction != NAVDIR_PREVIOUS && size.Contains(to))
            next = to;
        if (!next)
            return S_FALSE;
        SetChild(end, BoardChildId(size, *next));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override
    {
        if (!hit)
            return E_POINTER;
        Empty(hit);
        if (!Source)
            return RPC_E_DISCONNECTED;
        POINT at{x, y};
        // The client passes screen coordinates; PtInRect and CellAt below work in the board's
        // client coordinates.
        ScreenToClient(Board, &at);
        RECT client{};
        GetClientRect(Board, &client);
        // PtInRect leaves out the right and bottom edges: in a client area 200 wide, x = 199 is
        // inside and x = 200 is not.
        if (!PtInRect(&client, at))
            return S_FALSE;
        // A point inside the window but on no cell is a hit on the board itself, id 0.
        const auto cell = CellAt(Source->AccessibleCells(), client.right, client.bottom, at.x, at.y);
        SetChild(hit, cell ? BoardChildId(Source->AccessibleCells(), *cell) : CHILDID_SELF);
        return S_OK;
    }

    // Nothing a reader does changes the game.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override
    {
        return Source ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The cell a child id stands for; none for the board itself.
    HRESULT Resolve(const VARIANT& child, std::optional<CellPos>& cell) const
    {
        // Tested before the id, so a method that gets success from Resolve may use Source without
        // a test of its own. A method that reads Source without calling Resolve has to test it
        // itself.
        if (!Source)
            return RPC_E_DISCONNECTED;
        // A child is named by number; a variant of any other type is refused before lVal is read.
        if (child.vt != VT_I4)
            return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) {
            cell.reset();
            return S_OK;
        }
        // The size is asked for at each call, so an id a client kept from earlier is judged by the
        // board as it is now.
        cell = BoardCellOf(Source->AccessibleCells(), child.lVal);
        return cell ? S_OK : E_INVALIDARG;
    }

    HRESULT NoText(const VARIANT& child, BSTR* out) const
    {
        // Serves the properties the board does not have. The id is still resolved, so a client can
        // tell a bad id or a disconnected board from a missing property.
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::optional<CellPos> cell;
        const HRESULT hr = Resolve(child, cell);
        return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
    }

    const HWND Board;
    const AccessibleBoardSource* Source; // null once disconnected
};

// held is the caller's slot for the object: filled at the first request and reused after that,
// until DisconnectBoardObject empties it. Returns 0 when there is no object to offer.
LRESULT AnswerBoardObject(BoardAccessible*& held, HWND board, const AccessibleBoardSource& source, WPARAM wParam)
{
    const MsaaLibrary* msaa = Msaa();
    if (!msaa)
        return 0;
    if (!held)
        held = new BoardAccessible(board, source);
    // The references clients need are taken by LresultFromObject; held keeps the creator's own.
    // Only a result above 0 is an answer to the message, so an error code becomes 0.
    const LRESULT result = msaa->LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(held));
    return result > 0 ? result : 0;
}

void DisconnectBoardObject(BoardAccessible*& held)
{
    if (!held)
        return;
    // Comes first, because a client in this process may keep the object alive past the Release
    // below; its later calls must not reach the source. Msaa() is not null here, since held is
    // filled only after the library has loaded.
    held->Disconnect();
    // Drops the references remote clients hold through their proxies.
    Msaa()->CoDisconnectObject(static_cast<IAccessible*>(held), 0);
    // Gives back the creator's reference, which destroys the object if no one else holds it. With
    // the slot null, a second call does nothing and a new request builds a new object.
    held->Release();
    held = nullptr;
}

// ---- Other controls

namespace {

// An empty Name or Description keeps the standard object's text. Role has no such value: it
// replaces the standard role.
struct Annotation {
    std::wstring Name;
    LONG Role;
    std::wstring Description;
};

// The standard object, with the annotation's name, role and description for
// the control itself; its children, if any, are the standard object's.
class AnnotatedAccessible final : public AccessibleBase {
public:
    // Takes over the caller's reference to standard without an AddRef; the destructor releases it.
    // The annotation is copied, because the control's own one is deleted with the window while a
    // client may still hold this object.
    AnnotatedAccessible(HWND control, IAccessible* standard, const Annotation& annotation)
        : Control(control),
          Standard(standard),
          Notes(annotation)
    {
    }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (!window)
            return E_POINTER;
        *window = Control;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // When the standard object answers, it gets the client's pointer as it came; the null test
        // below guards only the text written here.
        if (!Self(child) || Notes.Name.empty())
            return Standard->get_accName(child, name);
        if (!name)
            return E_POINTER;
        return Text(Notes.Name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!Self(child))
            return Standard->get_accRole(child, role);
        if (!role)
            return E_POINTER;
        Empty(role);
        SetChild(role, Notes.Role);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (!Self(child) || Notes.Description.empty())
            return Standard->get_accDescription(child, description);
        if (!description)
            return E_POINTER;
        return Text(Notes.Description, description);
    }

    // From here to put_accValue the calls pass through unchanged, so state, position, focus and
    // actions remain those of the standard control.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return Standard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return Standard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return Standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return Standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return Standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return Standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return Standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return Standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return Standard->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return Standard->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return Standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return Standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return Standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return Standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override
    {
        return Standard->accHitTest(x, y, hit);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return Standard->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return Standard->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return Standard->put_accValue(child, value);
    }

private:
    // Private, so the object cannot live on the stack or be deleted directly; it ends through
    // Release.
    ~AnnotatedAccessible() override { Standard->Release(); }
    // The type is tested first, as lVal has no meaning in a variant of another type.
    static bool Self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

    const HWND Control;
    IAccessible* const Standard;
    const Annotation Notes;
};

// Together with AnnotatedProc this identifies the subclass on a control: setting and removing it
// must use the same pair.
constexpr UINT_PTR AnnotationId = 0x7A11;

// data is the annotation that Annotate handed to SetWindowSubclass, valid until WM_NCDESTROY. What
// is not answered here goes on to the control's own handling.
LRESULT CALLBACK AnnotatedProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* annotation = reinterpret_cast<Annotation*>(data);
    switch (message) {
    // The object id is tested before Msaa(), so requests for other parts of the control do not
    // load the libraries.
    case WM_GETOBJECT:
        // The id is a DWORD: compared as a LONG, sign extension would miss it.
        if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT && Msaa()) {
            IAccessible* standard = nullptr;
            if (SUCCEEDED(Msaa()->CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                            reinterpret_cast<void**>(&standard)))) {
                // The reference to standard passes to the new object, so it is not released here.
                auto* object = new AnnotatedAccessible(control, standard, *annotation);
                const LRESULT result = Msaa()->LresultFromObject(__uuidof(IAccessible), wParam,
                                                                 static_cast<IAccessible*>(object));
                // Drops the creator's reference; the object lives on by those LresultFromObject
                // took. If that call failed, this destroys the object and with it the standard
                // one's reference.
                object->Release();
                // Without a usable result the message falls through, and the control answers as if
                // it had no annotation.
                if (result > 0)
                    return result;
            }
        }
        break;
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets. The subclass is removed before its data
        // is deleted, so no later call can arrive with a dangling pointer; the message itself is
        // still passed on below.
        RemoveWindowSubclass(control, AnnotatedProc, AnnotationId);
        delete annotation;
        break;
    default: break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

// The texts are moved into the annotation, so the caller's strings need not last. Must be called
// on the thread that owns the control, as SetWindowSubclass does not work across threads.
void Annotate(HWND control, std::wstring name, LONG role, std::wstring description)
{
    if (!control)
        return;
    // Owned by the subclass once that is set, and deleted at WM_NCDESTROY. If setting it fails,
    // that message would never reach AnnotatedProc, so the annotation is deleted at once and the
    // control keeps its standard object.
    auto* annotation = new Annotation{std::move(name), role, std::move(description)};
    if (!SetWindowSubclass(control, AnnotatedProc, AnnotationId, reinterpret_cast<DWORD_PTR>(annotation)))
        delete annotation;
}

} // namespace tivaro::win32
