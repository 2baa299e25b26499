#pragma once
// The fixture of the real-window tests: one Xvfb shared by a test suite, and
// the program under test, whose log is printed when a test fails.
#include "BoardPlay.h"
#include "Programs.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace tivaro::window {

class WindowSuite : public ::testing::Test {
protected:
    static void StartServer(QSize screen = {1024, 768})
    {
        try {
            Server = std::make_unique<XServer>(screen);
        } catch (const std::exception& e) {
            ServerError = e.what();
        }
    }
    static void SetUpTestSuite() { StartServer(); }
    static void TearDownTestSuite() { Server.reset(); }

    void SetUp() override { ASSERT_TRUE(Server) << ServerError; }

    void TearDown() override
    {
        if (HasFailure() && App)
            std::cerr << "---- program " << (App->Running() ? "still running" : "ended") << ", its log:\n"
                      << App->Log() << "----\n";
        App.reset();
    }

    // A message box of the program: another ordinary top-level window with
    // the application's title.
    std::optional<TopWindow> MessageBoxTitled(const QString& title) const
    {
        for (const TopWindow& w : Server->VisibleTopWindows())
            if (!w.OverrideRedirect && w.Id != App->Window() && w.Name == title)
                return w;
        return std::nullopt;
    }

    // The block board's image on the screen (at scale 1), and what it shows.
    QRect BoardRect() const { return {App->ToScreen(BoardOrigin), BoardPixels}; }
    QImage BoardShown() const { return Server->Grab(BoardRect()); }

    static inline std::unique_ptr<XServer> Server;
    static inline std::string ServerError;
    std::unique_ptr<Program> App;
};

} // namespace tivaro::window
