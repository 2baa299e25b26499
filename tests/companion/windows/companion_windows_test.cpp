// Test driver for the Windows backend, run under Wine by ./run (GoogleTest is
// not available cross-built).
//   companion_windows_test unit <fixture folder>
//       the version API on the fixtures, against our own PE reader, and the
//       registry read on a scratch key holding each kind of value
//   companion_windows_test split-views
//       gives the 32-bit view an App Paths key of its own, as on Windows
//   companion_windows_test present <0|1> [expected path...]
//       KestrovaPaths and KestrovaPresent on the real keys, as ./run set them
#include "shell/companion/Companion.h"
#include "shell/companion/WindowsRegistry.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tivaro::companion;

extern "C" LONG WINAPI NtDeleteKey(HANDLE key); // ntdll: deletes a key opened as a link, not its target

namespace {

int Failures = 0;

// Prints a line for a pass as well as a failure and returns either way, so one failed check does
// not keep later ones from running.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++Failures;
}

// Gives both readers' answers one text form to compare: 5 and 1 become "5.1", and no version
// becomes "none", as in the table of CheckVersions.
std::string Show(const std::optional<FileVersion>& v) {
    return v ? std::to_string(v->Major) + "." + std::to_string(v->Minor) : "none";
}

// Binary mode keeps the bytes as they are on disk, where text mode would change line ends. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckVersions(const std::string& folder) {
    struct Case {
        const char* File;
        const char* Expected;
    };
    const Case cases[] = {
        {"v5_0.exe", "5.0"},   {"v5_1.exe", "5.1"},      {"v4_9.exe", "4.9"},          {"v6_0.exe", "6.0"},
        {"v65535_0.exe", "65535.0"}, {"v5_1_pe32.exe", "5.1"}, {"id2_v6_0.exe", "none"}, {"noversion.exe", "none"},
    };
    // The version API is held against the table, but our reader against the API's answer. If only
    // the second check fails, the two readers disagree; if only the first fails, they agree on a
    // version the table does not expect.
    for (const auto& c : cases) {
        const std::string path = folder + "\\" + c.File;
        const std::string system = Show(FileVersionOf(path));
        Check(system == c.Expected, std::string("version API: ") + c.File + " = " + system);
        const std::string ours = Show(ReadPeFileVersion(ReadBytes(path)));
        Check(ours == system, std::string("our PE reader agrees: ") + c.File + " = " + ours);
    }
    Check(!FileVersionOf(folder), "a folder has no version");
    Check(!FileVersionOf(folder + "\\missing.exe"), "a missing file has no version");
    Check(!FileVersionOf("\"" + folder + "\\v6_0.exe\""), "a path in quotes names no file");
    Check(!FileVersionOf(""), "the empty path has no version");
}

constexpr const wchar_t* ScratchKey = L"Software\\TivaroCompanionCheck";

// Creates the scratch key, or opens it if it is there, and sets its default value, which the null
// value name stands for. Type and size are passed on as given, so a caller can store text with no
// ending zero or with half a character at its end.
bool SetDefault(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ScratchKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, nullptr, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// With no data buffer the query returns just the byte count. A key that cannot be opened leaves 0,
// the same answer as for a value of no bytes.
DWORD StoredSize() {
    HKEY key = nullptr;
    DWORD size = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ScratchKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size);
        RegCloseKey(key);
    }
    return size;
}

void CheckRegistryValues() {
    const std::string key = "Software\\TivaroCompanionCheck";
    // A key left behind by a run that stopped early would make the missing-key check fail.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, ScratchKey);
    Check(MachineKeyDefaultText(key, RegistryView::Bits64).empty(), "missing key: empty");

    struct Case {
        const char* Name;
        DWORD Type;
        std::wstring Data;
        DWORD ByteCount; // bytes of Data stored; 0: all of them
        std::string Expected;
    };
    const std::wstring path = L"C:\\Program Files\\Kestrova\\Kestrova.exe";
    const std::string pathUtf8 = "C:\\Program Files\\Kestrova\\Kestrova.exe";
    // The embedded-zero case passes its length, 18, because a wstring made from the bare literal
    // would end at the first zero.
    const Case cases[] = {
        {"REG_SZ with its zero", REG_SZ, path + L'\0', 0, pathUtf8},
        // A non-zero unit must follow: the system adds a zero the count left out.
        {"REG_SZ without a zero", REG_SZ, path + L'!', static_cast<DWORD>(path.size() * 2), pathUtf8},
        {"REG_SZ with an odd byte count", REG_SZ, L"C:\\K", 7, "C:\\"},
        {"REG_EXPAND_SZ is not expanded", REG_EXPAND_SZ, std::wstring(L"%ProgramFiles%\\Kestrova.exe") + L'\0', 0,
         "%ProgramFiles%\\Kestrova.exe"},
        {"REG_SZ with quotes kept", REG_SZ, L"\"" + path + L"\"" + L'\0', 0, "\"" + pathUtf8 + "\""},
        {"REG_SZ cut at an embedded zero", REG_SZ, std::wstring(L"C:\\K.exe\0C:\\L.exe\0", 18), 0, "C:\\K.exe"},
        {"REG_SZ non-ASCII, as UTF-8", REG_SZ, std::wstring(L"C:\\\u041f\u0440\u043e\u0433\\\u6587\u4ef6") + L'\0', 0,
         "C:\\Прог\\文件"},
        {"REG_SZ empty", REG_SZ, std::wstring(1, L'\0'), 0, ""},
        {"REG_SZ of no bytes", REG_SZ, L"", 0, ""},
        {"REG_MULTI_SZ", REG_MULTI_SZ, path + L'\0' + L'\0', 0, ""},
        {"REG_BINARY", REG_BINARY, path, 0, ""},
    };
    for (const auto& c : cases) {
        // For the text without a zero, 38 characters give a count of 76 bytes, which leaves the
        // '!' outside. For the odd count, 7 bytes hold the three units of "C:\" and half of the K,
        // so no K may appear in the result.
        const DWORD size = c.ByteCount ? c.ByteCount : static_cast<DWORD>(c.Data.size() * sizeof(wchar_t));
        // Reading the size back shows that the registry kept the exact count; with any other count
        // the case would not test what its name says.
        if (!SetDefault(c.Type, c.Data.data(), size) || StoredSize() != size) {
            Check(false, std::string("setting up ") + c.Name);
            continue;
        }
        const std::string got = MachineKeyDefaultText(key, RegistryView::Bits64);
        Check(got == c.Expected, std::string(c.Name) + ": \"" + got + "\"");
    }
    const DWORD five = 5;
    SetDefault(REG_DWORD, &five, sizeof five);
    Check(MachineKeyDefaultText(key, RegistryView::Bits64).empty(), "REG_DWORD: empty");

    // Deleting the key first drops the DWORD set above, so that the key created next has no
    // default value.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, ScratchKey);
    HKEY created = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, ScratchKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created, nullptr);
    RegCloseKey(created);
    Check(MachineKeyDefaultText(key, RegistryView::Bits64).empty(), "key without a default value: empty");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, ScratchKey);
}

// The registry views of the scratch key: Software is redirected for the
// 32-bit view, so a key made in one view is missing from the other.
void CheckRegistryViews() {
    const std::string key = "Software\\TivaroCompanionCheck";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, ScratchKey);
    const std::wstring path = std::wstring(L"C:\\K32.exe") + L'\0';
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ScratchKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                        &created, nullptr) != ERROR_SUCCESS) {
        Check(false, "setting up the 32-bit view's key");
        return;
    }
    RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.data()),
                   static_cast<DWORD>(path.size() * sizeof(wchar_t)));
    RegCloseKey(created);
    Check(MachineKeyDefaultText(key, RegistryView::Bits32) == "C:\\K32.exe", "the 32-bit view's key, in that view");
    Check(MachineKeyDefaultText(key, RegistryView::Bits64).empty(), "the 32-bit view's key, not in the 64-bit view");
    // RegDeleteTreeW takes no view, so the key goes through the call that does. That call deletes
    // only keys without subkeys, such as this one.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, ScratchKey, KEY_WOW64_32KEY, 0);
}

// Wine makes the 32-bit view's App Paths a link to the native key, where
// Windows keeps two keys: the link is replaced by a key of its own.
bool SplitAppPathsViews() {
    // The path spells out Wow6432Node and is used with KEY_WOW64_64KEY, so it reaches the 32-bit
    // view's key without being redirected itself.
    const wchar_t* name = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    HKEY link = nullptr;
    // Without REG_OPTION_OPEN_LINK the open would follow the link, and the delete would hit the
    // native App Paths key. If the open fails, the delete is skipped and the key is simply created
    // below.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, REG_OPTION_OPEN_LINK, DELETE | KEY_WOW64_64KEY, &link) ==
        ERROR_SUCCESS) {
        const LONG status = NtDeleteKey(link);
        RegCloseKey(link);
        if (status != 0)
            return false;
    }
    // Creating through a link still in place would open its target and look like success, which is
    // why a failed delete has already returned false.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "unit" && argc == 3) {
        Check(CountsAsPresent({5, 1}) && !CountsAsPresent({5, 0}), "threshold 5.1");
        CheckVersions(argv[2]);
        CheckRegistryValues();
        CheckRegistryViews();
    } else if (mode == "split-views" && argc == 2) {
        Check(SplitAppPathsViews(), "the 32-bit view's App Paths is a key of its own");
    } else if (mode == "present" && argc >= 3) {
        const bool expected = std::string(argv[2]) == "1";
        std::string expectedPaths;
        for (int i = 3; i < argc; ++i)
            expectedPaths += std::string(i > 3 ? "|" : "") + argv[i];
        // Joined with '|', which Windows file names cannot contain, the lists are compared for
        // content, order and count at once. With no expected path given, KestrovaPaths must return
        // nothing.
        std::string paths;
        for (const std::string& path : KestrovaPaths())
            paths += (paths.empty() ? "" : "|") + path;
        Check(paths == expectedPaths, "KestrovaPaths = \"" + paths + "\"");
        const bool present = KestrovaPresent();
        Check(present == expected, std::string("KestrovaPresent = ") + (present ? "true" : "false"));
    } else {
        std::fprintf(stderr, "usage: %s unit <fixture folder> | split-views | present <0|1> [expected path...]\n",
                     argv[0]);
        return 2;
    }
    return Failures ? 1 : 0;
}
