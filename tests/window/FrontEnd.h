#pragma once
// Which program a real-window test plays: the Qt one, or, built with
// TIVARO_WIN32_FRONT_END, the Win32 one under Wine in the suite's prefix.
// The same scenarios run against both; only starting a program and where a
// window's client area lands differ.
#include "WindowSuite.h"
#include "XSession.h"
#if defined(TIVARO_WIN32_FRONT_END)
#include "WineSuite.h"
#endif

#include <QPoint>
#include <QSize>
#include <QString>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tivaro::window {

#if defined(TIVARO_WIN32_FRONT_END)

class FrontEndSuite : public WineSuite {
protected:
    static constexpr bool Win32 = true;
    static constexpr const char* Name = "win32";

    // At scale 2 the screen has 192 dots per inch, as the prefix tells it.
    std::unique_ptr<Program> StartProgram(const std::string& path, const QString& caption, int scale = 1)
    {
        return StartProgramAtDpi(path, caption, 96 * scale);
    }
    std::unique_ptr<Program> StartProgramAtDpi(const std::string& path, const QString& caption, int dpi)
    {
        Prefix->SetDpi(dpi);
        return Prefix->Start(path, caption);
    }

    // The texts of the controls in the windows with this title, sorted;
    // the Qt programs' are not read from outside.
    std::vector<std::string> ControlTexts(const QString& title)
    {
        const CommandResult run = Prefix->Wine({TIVARO_WINE_WINDOW_TEXTS, title.toStdString()});
        std::vector<std::string> texts;
        std::istringstream lines(run.Output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            texts.push_back(line);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The window's outer top-left is (277, 82); with no window manager Wine
    // draws no frame but puts the client where its own frame would end, by
    // its metrics at the screen's dots per inch (Wine 10's caption is 7
    // pixels higher than Wine 8's at 96).
    QPoint ClientOrigin(int scale = 1)
    {
        const CommandResult run = Prefix->Wine({TIVARO_WINE_WINDOW_TEXTS, "--frame"});
        std::istringstream fields(run.Output);
        int dpi = 0, left = 0, top = 0;
        fields >> dpi >> left >> top;
        EXPECT_EQ(dpi, 96 * scale) << "window_texts.exe --frame: " << run.Output;
        return QPoint(277 + left, 82 + top);
    }

};

#else

class FrontEndSuite : public WindowSuite {
protected:
    static constexpr bool Win32 = false;
    static constexpr const char* Name = "qt";

    static void StartSuite(QSize screen = {1024, 768}) { StartServer(screen); }

    std::unique_ptr<Program> StartProgram(const std::string& path, const QString& caption, int scale = 1)
    {
        return StartProgramAtDpi(path, caption, 96 * scale);
    }
    // Qt's scale factor of that many dots per inch: 1.25 for 120.
    std::unique_ptr<Program> StartProgramAtDpi(const std::string& path, const QString& caption, int dpi)
    {
        ProgramOptions options;
        if (dpi != 96)
            options.Env["QT_SCALE_FACTOR"] = QString::number(dpi / 96.0).toStdString();
        return std::make_unique<Program>(*Server, path, caption, options);
    }

    std::vector<std::string> ControlTexts(const QString&) { return {}; }

    // With no window manager Qt puts the client at the window's place, in
    // device pixels.
    static QPoint ClientOrigin(int scale = 1) { return QPoint(277, 82) * scale; }
};

#endif

} // namespace tivaro::window
