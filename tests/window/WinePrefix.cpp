#include "WinePrefix.h"

#include <QString>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tivaro::window {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Describe(const CommandResult& result)
{
    return result.ExitCode < 0 ? std::string("timed out") : "exit " + std::to_string(result.ExitCode);
}

std::string CommandLine(pid_t pid)
{
    std::string command = ReadFile(fs::path("/proc") / std::to_string(pid) / "cmdline");
    while (!command.empty() && command.back() == '\0')
        command.pop_back();
    std::replace(command.begin(), command.end(), '\0', ' ');
    return command;
}

// "pid (command line)" for each, comma-separated.
std::string Describe(const std::vector<pid_t>& processes)
{
    std::string text;
    for (const pid_t pid : processes) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(pid);
        text += " (";
        text += CommandLine(pid);
        text += ')';
    }
    return text;
}

// A value in a D-Bus address: bytes outside its plain set are escaped.
std::string DbusAddressValue(const std::string& text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char ch : text) {
        if (std::isalnum(ch) || (ch && std::strchr("-_/.\\*", ch))) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += Hex[ch >> 4];
            out += Hex[ch & 15];
        }
    }
    return out;
}

// What `reg export` quotes: \\ and \" escaped.
std::string Unescape(const std::string& text, size_t& pos)
{
    std::string out;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        if (text[pos] == '\\' && pos + 1 < text.size())
            ++pos;
        out += text[pos];
    }
    if (pos >= text.size())
        Fail("unterminated text in a registry export: " + text);
    ++pos;
    return out;
}

} // namespace

RegistryExport ParseRegistryExport(const std::string& bytes)
{
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2); // little-endian, as is this machine
        text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    } else {
        text = bytes;
    }

    // Long hex values go on over lines that end in a backslash.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string pending;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(pending + line);
        pending.clear();
    }

    RegistryExport keys;
    RegistryValues* current = nullptr;
    for (const std::string& raw : lines) {
        const std::string line = raw.substr(0, raw.find_last_not_of(" \t") + 1);
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.starts_with("Windows Registry Editor") || line.starts_with("REGEDIT"))
            continue;
        if (line[start] == '[') {
            if (line.back() != ']')
                Fail("bad key line in a registry export: " + line);
            current = &keys[line.substr(start + 1, line.size() - start - 2)];
            continue;
        }
        if (!current)
            Fail("a value before any key in a registry export: " + line);
        size_t pos = start;
        std::string name;
        if (line[pos] == '@')
            ++pos;
        else if (line[pos] == '"')
            name = Unescape(line, pos);
        else
            Fail("bad value line in a registry export: " + line);
        if (pos >= line.size() || line[pos] != '=')
            Fail("bad value line in a registry export: " + line);
        ++pos;
        RegistryValue value;
        if (pos < line.size() && line[pos] == '"') {
            value.Type = RegistryValue::Kind::String;
            value.Text = Unescape(line, pos);
        } else if (line.compare(pos, 6, "dword:") == 0) {
            value.Type = RegistryValue::Kind::Dword;
            value.Dword = static_cast<uint32_t>(std::stoul(line.substr(pos + 6), nullptr, 16));
        } else {
            value.Text = line.substr(pos);
        }
        (*current)[name] = value;
    }
    return keys;
}

// ---- WinePrefix ----

WinePrefix::WinePrefix(XServer& server, fs::path launcher, fs::path parent, Origin origin)
    : Server(server), Launcher(std::move(launcher))
{
    if (parent.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = (parent / "tivaro-wine-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Fail("cannot make a Wine prefix in " + parent.string() + ": " + std::strerror(errno) +
             " (it needs a writable folder: set TMPDIR)");
    Root = pattern;
    Folder = Root / "prefix";
    Env = {{"WINEPREFIX", Folder.string()},
           {"WINEARCH", "win64"},
           {"WINEDEBUG", "-all"},
           // No Mono or Gecko install dialogs, no menu entries on the host.
           {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
           {"DISPLAY", server.DisplayName()},
           {"WAYLAND_DISPLAY", std::nullopt},
           // Debian's Wine 10 aborts at start whenever TMPDIR is set (Wine 8
           // took it for its server's folder; see ForgetServerFolder).
           {"TMPDIR", std::nullopt},
           // No session bus: without an address, a D-Bus client in Wine's
           // driver process (SDL's, in winebus) autolaunches one through
           // dbus-launch, and that bus carries WINEPREFIX and outlives
           // wineserver. Nothing ever listens here.
           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + DbusAddressValue((Root / "no-session-bus").string())},
           // Wine turns its arguments into Windows text by the host's
           // character set: UTF-8, whatever the caller's locale.
           {"LC_ALL", "C.UTF-8"},
           {"WINESERVER", std::nullopt},
           {"WINELOADER", std::nullopt}};

    std::error_code error;
    try {
        if (!fs::is_regular_file(Launcher))
            Fail("no launcher at " + Launcher.string());
        const char* named = origin == Origin::TemplateOrBoot ? std::getenv(WineTemplateVariable) : nullptr;
        if (named && *named && fs::is_regular_file(fs::path(named) / "system.reg", error))
            CopyTemplate(named);
        else
            Boot();
    } catch (...) {
        End();
        throw;
    }
}

void WinePrefix::Boot()
{
    const CommandResult boot = Wine({"wineboot", "--init"}, WineBootTimeout);
    if (boot.ExitCode != 0)
        Fail("wineboot in " + Folder.string() + " failed (" + Describe(boot) + "): " + boot.Output);
    // Chinese texts in the faces Windows' own dialogs and controls use.
    for (const char* face : {"Tahoma", "MS Sans Serif", "Microsoft Sans Serif"})
        AddRegistry({R"(HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink)", "/v", face, "/t",
                     "REG_MULTI_SZ", "/d", "wqy-microhei.ttc,WenQuanYi Micro Hei", "/f"});
    // A Chinese Windows has SimSun, which Chinese programs' dialogs name
    // (NSIS's among them); the CJK face at hand stands in for it.
    for (const char* face : {"SimSun", "宋体"})
        AddRegistry({R"(HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes)", "/v", face, "/t",
                     "REG_SZ", "/d", "WenQuanYi Micro Hei", "/f"});
    // A crash ends the program at once, its exception code its exit status:
    // no debugger is started for it. Wine's own, even without its dialog,
    // took a second and now and then ended the process with 0. The log
    // still has Wine's line naming the fault and its address.
    AddRegistry({R"(HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug)", "/v", "Debugger", "/t", "REG_SZ",
                 "/d", "", "/f"});
    // Each test then starts from a prefix at rest, its registry on disk.
    const std::string running = Settle(WineBootTimeout);
    if (!running.empty())
        Fail("the new prefix " + Folder.string() + " did not come to rest; still running: " + running);
    if (!fs::exists(Folder / "system.reg"))
        Fail("the new prefix " + Folder.string() + " has no registry on disk");
}

void WinePrefix::CopyTemplate(const fs::path& from)
{
    // cp keeps the links to / and $HOME as links; a copy-on-write file
    // system shares the blocks.
    const CommandResult copied =
        Run({"cp", "-a", "--reflink=auto", from.string(), Folder.string()}, {}, WineBootTimeout);
    if (copied.ExitCode != 0)
        Fail("cannot copy the template prefix " + from.string() + " to " + Folder.string() + " (" + Describe(copied) +
             ")");
    // A server folder of its own, not the template's.
    std::error_code ignored;
    fs::remove(Folder / ServerFolderFile, ignored);
}

void WinePrefix::ForgetServerFolder()
{
    std::error_code ignored;
    const std::string name = ReadFile(Folder / ServerFolderFile);
    if (name.starts_with("wine-") && name.find('/') == std::string::npos)
        for (const fs::path& base : {fs::path("/run/user") / std::to_string(getuid()), fs::path("/tmp")})
            if (fs::is_directory(base / name, ignored)) {
                fs::remove_all(base / name, ignored);
                break;
            }
    fs::remove(Folder / ServerFolderFile, ignored);
}

void WinePrefix::MakeTemplate(XServer& server, fs::path launcher, const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error); // the old one: its links are removed, not followed
    if (!error)
        fs::create_directories(folder.parent_path(), error);
    if (error)
        Fail("cannot make room for the template prefix " + folder.string() + ": " + error.message());
    WinePrefix prefix(server, std::move(launcher), folder.parent_path(), Origin::Boot);
    // At rest, nothing of it runs: it can move, and its server folder can go.
    prefix.ForgetServerFolder();
    fs::rename(prefix.Folder, folder, error);
    if (error)
        Fail("cannot move the template prefix to " + folder.string() + ": " + error.message());
    const std::string problems = prefix.End();
    if (!problems.empty())
        Fail(problems);
}

WinePrefix::~WinePrefix() { End(); }

fs::path WinePrefix::HostPath(const std::string& windowsPath) const
{
    if (windowsPath.size() < 3 || (windowsPath[0] != 'C' && windowsPath[0] != 'c') || windowsPath[1] != ':' ||
        (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        Fail("not a C:\\ path: " + windowsPath);
    std::string rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return DriveC() / rest;
}

CommandResult WinePrefix::Wine(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult result = Run(argv, Env, timeout);
    if (result.ExitCode < 0)
        KillAll();
    return result;
}

CommandResult WinePrefix::RunCommandLine(const std::string& commandLine, std::chrono::milliseconds timeout)
{
    return Wine({Launcher.string(), commandLine}, timeout);
}

std::string WinePrefix::Settle(std::chrono::milliseconds timeout)
{
    // The server leaves once the last program has, after writing the
    // registry; what else carries the prefix's variables must end too.
    const CommandResult waited = Run({"wineserver", "-w"}, Env, timeout);
    if (waited.ExitCode >= 0 && WaitUntil([this] { return Processes().empty(); }, 10s))
        return {};
    std::string running = Describe(Processes());
    if (running.empty())
        running = "wineserver -w timed out";
    KillAll();
    return running;
}

std::optional<RegistryExport> WinePrefix::ExportKey(const std::string& key)
{
    const fs::path file = DriveC() / "tivaro-export.reg";
    std::error_code ignored;
    fs::remove(file, ignored);
    const CommandResult exported = Wine({"reg", "export", key, R"(C:\tivaro-export.reg)", "/y"});
    if (exported.ExitCode < 0)
        Fail("reg export " + key + " timed out");
    if (exported.ExitCode != 0)
        return std::nullopt;
    const std::string bytes = ReadFile(file);
    fs::remove(file, ignored);
    return ParseRegistryExport(bytes);
}

void WinePrefix::AddRegistry(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"reg", "add"};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult added = Wine(argv);
    if (added.ExitCode != 0)
        Fail("reg add " + (args.empty() ? std::string() : args[0]) + " failed (" + Describe(added) + ")");
}

void WinePrefix::SetDpi(int dpi)
{
    AddRegistry({R"(HKCU\Control Panel\Desktop)", "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi),
                 "/f"});
    if (dpi == Dpi)
        return;
    const std::string running = Settle();
    if (!running.empty())
        Fail("the prefix did not come to rest for a new resolution; still running: " + running);
    Dpi = dpi;
}

std::unique_ptr<Program> WinePrefix::Start(const std::string& program, const QString& caption,
                                           std::chrono::milliseconds startTimeout)
{
    ProgramOptions options;
    options.Env = Env;
    options.Wrapper = {"wine"};
    options.StartTimeout = startTimeout;
    return std::make_unique<Program>(Server, program, caption, options);
}

std::vector<pid_t> WinePrefix::Processes() const
{
    // Every process of a prefix, the server included, carries its WINEPREFIX.
    const std::string mark = "WINEPREFIX=" + Folder.string();
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        Fail(std::string("cannot list /proc: ") + std::strerror(errno));
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        const fs::path dir = fs::path("/proc") / entry->d_name;
        // An ended process nobody has reaped yet runs nothing.
        const std::string stat = ReadFile(dir / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
            continue;
        std::istringstream environ(ReadFile(dir / "environ"));
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == mark) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
    }
    closedir(proc);
    return found;
}

void WinePrefix::KillAll()
{
    Run({"wineserver", "-k"}, Env, 30s);
    if (WaitUntil([this] { return Processes().empty(); }, 5s))
        return;
    // A process that lost its server, or one that never had one (a bus
    // daemon): by its id.
    for (const pid_t pid : Processes())
        kill(pid, SIGKILL);
    WaitUntil([this] { return Processes().empty(); }, 10s);
}

std::string WinePrefix::End()
{
    if (Ended)
        return {};
    Ended = true;
    std::string problems;
    KillAll();
    for (const pid_t pid : Processes())
        problems += "Wine process " + std::to_string(pid) + " (" + CommandLine(pid) + ") still runs; ";
    ForgetServerFolder();
    std::error_code error;
    fs::remove_all(Root, error); // does not follow the prefix's links to / and $HOME
    if (error)
        problems += "cannot remove " + Root.string() + ": " + error.message();
    return problems;
}

} // namespace tivaro::window
