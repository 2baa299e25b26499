#pragma once
// The fixture of tests that run Windows programs: one Xvfb and one Wine
// prefix shared by a test suite. At the end the prefix is removed, and a
// Wine process that outlives it fails the suite.
#include "WindowSuite.h"
#include "WinePrefix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tivaro::window {

class WineSuite : public WindowSuite {
protected:
    static void SetUpTestSuite()
    {
        StartServer();
        if (!Server)
            return;
        try {
            Prefix = std::make_unique<WinePrefix>(*Server, TIVARO_WINE_LAUNCHER);
        } catch (const std::exception& e) {
            PrefixError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        if (Prefix) {
            const std::string problems = Prefix->End();
            Prefix.reset();
            EXPECT_EQ(problems, "");
        }
        WindowSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        WindowSuite::SetUp();
        ASSERT_TRUE(Prefix) << PrefixError;
    }

    static inline std::unique_ptr<WinePrefix> Prefix;
    static inline std::string PrefixError;
};

} // namespace tivaro::window
