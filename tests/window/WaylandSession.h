#pragma once
// A private Wayland desktop for real-window tests: sway on wlroots' headless
// backend (software rendering, no input devices), with two outputs, one at
// scale 1 and one at scale 2. Programs run as Wayland clients of it; grim
// reads the screen (the pointer included), wtype types, a virtual-pointer
// client of our own moves and presses, and swaymsg tells where windows are
// and moves them. Everything started here is ended by the destructors.
#include "XSession.h"

#include <QImage>
#include <QJsonDocument>
#include <QPointF>
#include <QSizeF>
#include <QRect>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::window {

struct SwayOutput {
    QString Name;
    QRect Rect; // in the layout
    double Scale = 1;
};

struct SwayWindow {
    qint64 Id = 0; // sway's container id
    QString AppId;
    QString Title;
    QRect Rect; // the client area, in the layout
    QString Output;
};

class Sway {
public:
    // HEADLESS-1: 1024 x 768 at (0, 0), scale 1. HEADLESS-2: 2048 x 1536
    // pixels at scale 2, so 1024 x 768 in the layout, at (1024, 0).
    // Floating windows without borders or title bars.
    Sway();
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // What a client needs to find this compositor, over this process's
    // environment: no X display, a Wayland session.
    EnvChanges ClientEnv() const;
    const std::filesystem::path& Folder() const { return Temp.Path(); }
    std::string Log() const;

    // swaymsg with these arguments; its output.
    CommandResult Msg(const std::vector<std::string>& args);
    // A command for a window: "move absolute position 0 0".
    void Command(const SwayWindow& window, const std::string& command);
    std::vector<SwayOutput> Outputs();
    // A new scale for an output, as its user would set it.
    void SetScale(const QString& output, int scale);
    // The windows shown, in the order of sway's tree.
    std::vector<SwayWindow> Windows();

    // The layout's pixels in rect, as the outputs show them at this scale
    // (grim: rect's size times scale), the pointer included.
    QImage Grab(QRect rect, int scale = 1);

    // The player's mouse: steps of tests/window/wayland/pointer.cpp
    // ("move", "x", "y", "click", "left", ...). Points are in the layout;
    // fractions reach the device pixels of a scaled output.
    void Pointer(const std::vector<std::string>& steps);
    void MoveTo(QPointF layout);
    void Click(QPointF layout);
    // A key by its XKB name (F2, Return, Menu, Up), to the focused window.
    void Key(const std::string& key);

private:
    void MeasureLayout();

    TempDir Temp;                     // the clients' runtime folder, logs
    std::filesystem::path SwayFolder; // sway's own runtime folder
    std::string Socket;               // its IPC socket
    std::string DisplayName;          // its Wayland socket's name
    QSizeF Layout;                    // the box around every output
    std::unique_ptr<Process> Compositor;
    std::unique_ptr<Process> HeldPointer, HeldKeyboard;
};

// A program under test on the compositor, with its window found.
class WaylandProgram {
public:
    WaylandProgram(Sway& sway, const std::string& path, const QString& appId, const EnvChanges& env = {});
    ~WaylandProgram();
    WaylandProgram(const WaylandProgram&) = delete;
    WaylandProgram& operator=(const WaylandProgram&) = delete;

    // Where the compositor shows its main window now.
    SwayWindow Window() const;
    // Its other windows (message boxes).
    std::vector<SwayWindow> OtherWindows() const;
    bool Running() { return Child->Running(); }
    std::string Log() const;

private:
    Sway& Compositor;
    QString AppId;
    qint64 Main = 0;
    std::filesystem::path LogFile;
    std::unique_ptr<Process> Child;
};

} // namespace tivaro::window
