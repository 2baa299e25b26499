// Runs its one argument as a Windows command line, exactly as CreateProcess
// gets it, and exits with that program's exit code once it has ended.
// Wine quotes every argument it is given, so a command line with quotes of
// its own ("C:\Program Files\x.exe" /S) or an unquoted /D=C:\a b cannot be
// passed to wine directly.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: launch.exe \"<command line>\"\n", stderr);
        return 125;
    }
    std::wstring line = argv[1];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "launch.exe: CreateProcess failed, error %lu\n", GetLastError());
        return 126;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
