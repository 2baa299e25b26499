#pragma once
// A session bus of a test's own with the AT-SPI bus launcher on it, so that
// nothing reaches or comes from the desktop the tests run in: the bus that
// the program under test, a screen reader and an AT-SPI client share.
#include "XSession.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace tivaro::window {

class AccessibilityBus {
public:
    // launcher: at-spi-bus-launcher's path.
    AccessibilityBus(const XServer& server, const std::string& launcher)
    {
        const std::filesystem::path runtime = Temp.Path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        const std::string address = "unix:path=" + (Temp.Path() / "bus").string();
        Environment = {{"DBUS_SESSION_BUS_ADDRESS", address},
                       {"DISPLAY", server.DisplayName()},
                       {"XDG_RUNTIME_DIR", runtime.string()},
                       {"AT_SPI_BUS_ADDRESS", std::nullopt},
                       {"WINEPREFIX", (Temp.Path() / "no-wine").string()}};
        Daemon = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + address}, Environment,
            Temp.Path() / "dbus.log");
        if (!WaitUntil([&] { return std::filesystem::exists(Temp.Path() / "bus"); }))
            throw std::runtime_error("the session bus did not start: " + Log("dbus.log"));
        Launcher = std::make_unique<Process>(std::vector<std::string>{launcher, "--launch-immediately"}, Environment,
                                             Temp.Path() / "launcher.log");
        const bool owned = WaitUntil([&] {
            const CommandResult r = Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                         "string:org.a11y.Bus"},
                                        Environment, 5s);
            return r.ExitCode == 0 && r.Output.find("boolean true") != std::string::npos;
        });
        if (!owned)
            throw std::runtime_error("the AT-SPI bus launcher did not start: " + Log("launcher.log"));
    }
    ~AccessibilityBus()
    {
        // The launcher ends the accessibility bus (and with it the registry).
        Launcher.reset();
        Daemon.reset();
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const EnvChanges& Env() const { return Environment; }
    const std::filesystem::path& Folder() const { return Temp.Path(); }
    std::string Log(const std::string& name) const
    {
        std::ifstream in(Temp.Path() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempDir Temp;
    EnvChanges Environment;
    std::unique_ptr<Process> Daemon, Launcher;
};

} // namespace tivaro::window
