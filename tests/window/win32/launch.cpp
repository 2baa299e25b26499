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
    // The program writes where this one does, a GUI program too: Windows
    // (and Wine 10, unlike Wine 8) gives a child standard handles only when
    // it is handed them.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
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
