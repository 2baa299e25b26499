/*
 * Raises a UI Automation notification through functions looked up at run time.
 * RaiseUiaNotification asks Uia() for the table of pointers, leaves early when the table is null
 * or no client listens, and otherwise gets a provider for the window and passes it two BSTRs. The
 * strings and the provider belong to this call, which frees them before it returns.
 */
#include "win32/UiaNotification.h"

#include "win32/SystemLibrary.h"

#include <oleauto.h>
#include <uiautomationcore.h>

#include <iterator>

namespace tivaro::win32 {

namespace {

// From the Windows 10 SDK's UIAutomationCore.h, which mingw-w64 lacks.
enum NotificationKind { NotificationKind_ActionCompleted = 2 };
enum NotificationProcessing { NotificationProcessing_ImportantMostRecent = 1 };

struct UiaLibrary {
    BOOL(WINAPI* ClientsAreListening)() = nullptr;
    HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* RaiseNotificationEvent)
    (IRawElementProviderSimple*, NotificationKind, NotificationProcessing, BSTR, BSTR) = nullptr;
    decltype(&::SysAllocStringLen) AllocString = nullptr;
    decltype(&::SysFreeString) FreeString = nullptr;
};

// The lambda runs once, on the first call, and its result is kept either way: after a failed
// lookup each later call gets null without trying again. The libraries are not unloaded here, so
// the pointers stay good.
const UiaLibrary* Uia()
{
    static const UiaLibrary* const loaded = []() -> const UiaLibrary* {
        static UiaLibrary library;
        const HMODULE core = LoadSystemLibrary(L"uiautomationcore.dll");
        const HMODULE oleaut32 = LoadSystemLibrary(L"oleaut32.dll");
        const bool found = Find(core, "UiaClientsAreListening", library.ClientsAreListening) &&
                           Find(core, "UiaHostProviderFromHwnd", library.HostProviderFromHwnd) &&
                           Find(core, "UiaRaiseNotificationEvent", library.RaiseNotificationEvent) &&
                           Find(oleaut32, "SysAllocStringLen", library.AllocString) &&
                           Find(oleaut32, "SysFreeString", library.FreeString);
        return found ? &library : nullptr;
    }();
    return loaded;
}

} // namespace

void RaiseUiaNotification(HWND window, const std::wstring& text)
{
    const UiaLibrary* uia = Uia();
    if (!uia || !uia->ClientsAreListening())
        return;
    IRawElementProviderSimple* provider = nullptr;
    if (FAILED(uia->HostProviderFromHwnd(window, &provider)) || !provider)
        return;
    const BSTR words = uia->AllocString(text.data(), UINT(text.size()));
    static constexpr wchar_t Activity[] = L"TivaroBoxes";
    // The array has 12 elements with its terminator; the length passed is 11.
    const BSTR activity = uia->AllocString(Activity, UINT(std::size(Activity) - 1));
    // The latest words replace any not yet said: a held key says only its last.
    if (words && activity)
        uia->RaiseNotificationEvent(provider, NotificationKind_ActionCompleted,
                                    NotificationProcessing_ImportantMostRecent, words, activity);
    // SysFreeString ignores null, so this also holds when an allocation failed.
    uia->FreeString(words);
    uia->FreeString(activity);
    provider->Release();
}

} // namespace tivaro::win32
