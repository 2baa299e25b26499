#pragma once
// A throw-away 64-bit Wine prefix whose programs show on the harness's X
// server, set up as a Chinese Windows is for its fonts (font links to
// WenQuanYi Micro Hei, which also stands in for SimSun), so Chinese texts
// render. Booting one takes 10-20 s: share one per test suite, or copy a
// template booted once per test run (MakeTemplate, TIVARO_WINE_TEMPLATE).
// Its programs see no D-Bus session bus, so none is autolaunched for them.
// End() (or the destructor) kills every process of the prefix and removes
// it; a command that outlives its time limit takes the prefix's processes
// down with it, so nothing hangs on.
#include "XSession.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::window {

// A first wineboot takes 10-20 s; a loaded machine many times that.
inline constexpr std::chrono::milliseconds WineBootTimeout = 240s;

// One value of a registry key, as `reg export` writes it.
struct RegistryValue {
    enum class Kind { String, Dword, Other };
    Kind Type = Kind::Other;
    std::string Text;   // String: UTF-8; Other: the text after '=', as exported
    uint32_t Dword = 0; // Dword
};
// Values by name ("" is the default value) of each exported key, by key name.
using RegistryValues = std::map<std::string, RegistryValue>;
using RegistryExport = std::map<std::string, RegistryValues>;

// Reads the text of `reg export` (UTF-16LE with a byte order mark, or UTF-8).
// Throws std::runtime_error on text it does not understand.
RegistryExport ParseRegistryExport(const std::string& bytes);

// Names a template prefix (MakeTemplate's folder) that new prefixes copy.
inline constexpr char WineTemplateVariable[] = "TIVARO_WINE_TEMPLATE";

class WinePrefix {
public:
    enum class Origin {
        TemplateOrBoot, // a copy of the template TIVARO_WINE_TEMPLATE names, else booted
        Boot,
    };
    // Makes a prefix in a new folder under parent (default $TMPDIR, else
    // /tmp), at rest. launcher: the harness's launch.exe. Throws
    // std::runtime_error saying why when the prefix cannot be made.
    WinePrefix(XServer& server, std::filesystem::path launcher, std::filesystem::path parent = {},
               Origin origin = Origin::TemplateOrBoot);
    // Boots a prefix into folder (replacing what is there) and leaves it at
    // rest, for others to copy. Throws as the constructor does.
    static void MakeTemplate(XServer& server, std::filesystem::path launcher, const std::filesystem::path& folder);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::filesystem::path& Path() const { return Folder; }
    std::filesystem::path DriveC() const { return Folder / "drive_c"; }
    // The host file behind a C:\ path (either slash); throws for other paths.
    std::filesystem::path HostPath(const std::string& windowsPath) const;
    // What a program run in this prefix needs in its environment.
    const EnvChanges& Environment() const { return Env; }

    // `wine args...` to its end. At the timeout it and every other process
    // of the prefix are killed, and ExitCode is -1.
    CommandResult Wine(const std::vector<std::string>& args, std::chrono::milliseconds timeout = PatientTimeout);
    // A Windows command line (UTF-8) run as CreateProcess takes it, with no
    // quoting added; waits for that process, not for what it starts.
    CommandResult RunCommandLine(const std::string& commandLine,
                                 std::chrono::milliseconds timeout = PatientTimeout);
    // Waits until every process of the prefix has ended (and the registry is
    // on disk); kills them all and returns false at the timeout.
    bool WaitUntilIdle(std::chrono::milliseconds timeout = PatientTimeout) { return Settle(timeout).empty(); }
    // WaitUntilIdle that, at the timeout, says which processes were still
    // running (pid and command line) before it killed them; empty when all
    // ended in time.
    std::string Settle(std::chrono::milliseconds timeout = PatientTimeout);

    // A key and its subkeys from the 64-bit registry view, e.g.
    // HKLM\Software\...; nullopt when there is no such key.
    std::optional<RegistryExport> ExportKey(const std::string& key);
    // `wine reg add args...`; throws when it fails.
    void AddRegistry(const std::vector<std::string>& args);

    // The screen's dots per inch (LogPixels) for the programs started next.
    // Wine 10, as Windows, takes it when a session starts: a program started
    // into a session at another value gets this one, but has its windows
    // stretched to the session's. So a new value waits for the prefix to
    // come to rest (throws when it does not); a new prefix is at 96.
    void SetDpi(int dpi);

    // A Windows program (Windows or host path) started in the prefix, its
    // window found by its caption.
    std::unique_ptr<Program> Start(const std::string& program, const QString& caption,
                                   std::chrono::milliseconds startTimeout = PatientTimeout);

    // The live processes of this prefix (wineserver, services, programs).
    std::vector<pid_t> Processes() const;
    // Kills every process of the prefix (the prefix stays).
    void KillAll();
    // Kills everything, checks that nothing of the prefix runs on, removes
    // the folder. Returns what went wrong, empty when all went well.
    std::string End();

private:
    void Boot();
    void CopyTemplate(const std::filesystem::path& from);
    // Debian's Wine keeps its server's socket in a folder of its own, under
    // /run/user/<uid> when there is one, else /tmp, and names it in this
    // file of the prefix; a server started later makes it again. Removes both.
    static constexpr char ServerFolderFile[] = "wineserver";
    void ForgetServerFolder();

    XServer& Server;
    std::filesystem::path Launcher;
    std::filesystem::path Root;   // ours: the prefix and what goes with it
    std::filesystem::path Folder; // the prefix
    EnvChanges Env;
    int Dpi = 96;
    bool Ended = false;
};

} // namespace tivaro::window
