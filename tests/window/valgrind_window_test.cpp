// Each program under valgrind's memcheck for a short game: started, played
// a little with the mouse and keys, and closed as a window manager closes a
// window. It must return 0 and leave no invalid access anywhere, and no
// definite leak, nor uninitialised value, that our code takes part in.
// Library noise is told apart by the stacks in valgrind's XML, not by
// suppression files.
#include "BoardPlay.h"
#include "SnakePlay.h"
#include "WindowSuite.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace tivaro;
using namespace tivaro::window;

namespace {

// valgrind runs programs many times slower.
constexpr std::chrono::milliseconds Slow = 240s;

struct Frame {
    std::string Object, Function, Dir, File;
    int Line = 0;
};

struct Report {
    std::string Kind, What;
    std::vector<std::vector<Frame>> Stacks; // where it happened, then where the memory came from
};

struct Memcheck {
    std::vector<Report> Errors;
    bool Finished = false; // valgrind wrote its closing status
    std::string ParseError;
};

Memcheck ReadXml(const std::filesystem::path& path)
{
    Memcheck run;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        run.ParseError = "cannot open " + path.string();
        return run;
    }
    QXmlStreamReader xml(&file);
    std::vector<QString> open; // element names from the root down
    Report* error = nullptr;
    Frame* frame = nullptr;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (name == u"error" && open.size() == 1) {
                run.Errors.emplace_back();
                error = &run.Errors.back();
            } else if (error && name == u"stack") {
                error->Stacks.emplace_back();
            } else if (error && name == u"frame" && !error->Stacks.empty()) {
                error->Stacks.back().emplace_back();
                frame = &error->Stacks.back().back();
            }
            open.push_back(name);
        } else if (token == QXmlStreamReader::EndElement) {
            if (open.back() == u"error" && open.size() == 2)
                error = nullptr;
            if (open.back() == u"frame")
                frame = nullptr;
            open.pop_back();
        } else if (token == QXmlStreamReader::Characters && !open.empty()) {
            const std::string text = xml.text().toString().toStdString();
            const QString& here = open.back();
            const QString parent = open.size() >= 2 ? open[open.size() - 2] : QString();
            if (frame) {
                if (here == u"obj")
                    frame->Object += text;
                else if (here == u"fn")
                    frame->Function += text;
                else if (here == u"dir")
                    frame->Dir += text;
                else if (here == u"file")
                    frame->File += text;
                else if (here == u"line")
                    frame->Line = std::atoi(text.c_str());
            } else if (error) {
                if (here == u"kind")
                    error->Kind += text;
                else if (here == u"what" || (here == u"text" && parent == u"xwhat"))
                    error->What += text;
            } else if (here == u"state" && parent == u"status" && xml.text() == u"FINISHED") {
                run.Finished = true;
            }
        }
    }
    if (xml.hasError())
        run.ParseError = xml.errorString().toStdString();
    return run;
}

// Our code: the tivaro namespace, or a source file of ours. The entry
// points (main, src/programs, RunProgram) lie beneath every stack of the
// main thread: they count only where they allocated themselves.
bool OurCodeIn(const std::vector<Frame>& stack)
{
    const std::string sources = std::string(TIVARO_SOURCE_DIR) + "/src";
    bool allocator = true; // the first frames: memcheck's own malloc and new
    for (const Frame& f : stack) {
        // What a library makes once for the process, on whichever call needs
        // it first, is the library's: Qt's accessibility bridge and its D-Bus
        // connection thread start on the first accessibility event, ours or
        // one of Qt's own widgets', depending on timing.
        if (f.Function.starts_with("QSpiAccessibleBridge::") || f.Function.starts_with("QDBusConnection::sessionBus"))
            return false;
        const bool ours = f.Function.find("tivaro::") != std::string::npos || f.Dir == sources ||
                          f.Dir.starts_with(sources + "/");
        const bool entry = f.Function == "main" || f.Dir.starts_with(sources + "/programs") ||
                           f.Function.find("tivaro::RunProgram<") != std::string::npos;
        const bool first = allocator && f.Object.find("vgpreload_memcheck") == std::string::npos;
        if (first)
            allocator = false;
        if (ours && (!entry || first))
            return true;
    }
    return false;
}

bool Ours(const Report& report)
{
    return std::any_of(report.Stacks.begin(), report.Stacks.end(), OurCodeIn);
}

std::string Describe(const Report& report)
{
    std::ostringstream text;
    text << report.Kind << ": " << report.What << "\n";
    for (const std::vector<Frame>& stack : report.Stacks) {
        for (size_t i = 0; i < stack.size() && i < 16; ++i) {
            const Frame& f = stack[i];
            text << "    " << (f.Function.empty() ? "???" : f.Function);
            if (!f.File.empty())
                text << " (" << f.File << ":" << f.Line << ")";
            else
                text << " [" << f.Object << "]";
            text << "\n";
        }
        text << "  --\n";
    }
    return text.str();
}

// Wrong anywhere: memory used outside what was handed out, or freed wrongly.
bool AlwaysWrong(const std::string& kind)
{
    return kind.starts_with("Invalid") || kind == "MismatchedFree" || kind == "Overlap" || kind == "FishyValue";
}

// Ours to answer for when our code is on the stack.
bool WrongIfOurs(const std::string& kind)
{
    return kind == "Leak_DefinitelyLost" || kind.starts_with("Uninit") || kind == "SyscallParam" ||
           kind == "ClientCheck";
}

} // namespace

class UnderValgrind : public WindowSuite {
protected:



    void Start(const std::string& path, const QString& caption)
    {
        ProgramOptions options;
        options.Wrapper = {"valgrind",
                           "--tool=memcheck",
                           "--leak-check=full",
                           "--errors-for-leak-kinds=definite",
                           "--num-callers=40",
                           "--child-silent-after-fork=yes",
                           "--xml=yes",
                           "--xml-file=" + Xml().string()};
        options.StartTimeout = Slow;
        App = std::make_unique<Program>(*Server, path, caption, options);
    }

    std::filesystem::path Xml() const { return Dir.Path() / "memcheck.xml"; }

    bool AnyPopup() { return !Server->Popups().empty(); }

    // Closed as by the window manager: the program leaves its event loop.
    void CloseAndCheck()
    {
        Server->RequestClose(App->Window());
        const std::optional<int> code = App->WaitForExit(Slow * 2);
        ASSERT_TRUE(code) << "still running after the close";
        EXPECT_EQ(*code, 0);

        const Memcheck run = ReadXml(Xml());
        ASSERT_EQ(run.ParseError, "");
        EXPECT_TRUE(run.Finished) << "valgrind's report is incomplete";
        int wrong = 0;
        std::map<std::string, int> tolerated;
        for (const Report& report : run.Errors) {
            if (AlwaysWrong(report.Kind) || (WrongIfOurs(report.Kind) && Ours(report))) {
                ADD_FAILURE() << Describe(report);
                ++wrong;
            } else {
                ++tolerated[report.Kind];
            }
        }
        std::cerr << run.Errors.size() << " reports; in libraries alone:";
        for (const auto& [kind, count] : tolerated)
            std::cerr << " " << kind << " x" << count;
        std::cerr << "\n";
        if (wrong > 0) {
            const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            const auto kept = std::filesystem::current_path() / ("memcheck-" + test + ".xml");
            std::filesystem::copy_file(Xml(), kept, std::filesystem::copy_options::overwrite_existing);
            std::cerr << "valgrind's report: " << kept << "\n";
        }
    }

    TempDir Dir;
};

TEST_F(UnderValgrind, BoxesStartPlayQuit)
{
    Start(TIVARO_BOXES_PROGRAM, BoxesCaption);
    const QRect board(App->ToScreen(BoardOrigin), BoardPixels);
    Server->Click(App->ToScreen({168 + 11, 16 + 11}));
    ASSERT_TRUE(WaitUntil([&] { return AnyPopup(); }, Slow)) << "no start menu";
    Server->Xdotool({"key", "Down", "Return"});

    std::optional<Cells> cells;
    ASSERT_TRUE(WaitUntil(
        [&] { return (cells = CellsDrawnExactly(Server->Grab(board), MaxColours)).has_value(); },
        Slow))
        << "no board dealt";
    for (int press = 0; press < 3; ++press) {
        const std::vector<Group> groups = Groups(*cells);
        if (groups.empty())
            break;
        const CellPos cell = groups.front().Cell;
        const Cells expected = Press(*cells, cell);
        if (Groups(expected).empty())
            break; // a last press would open the end's message box
        Server->Click(App->ToScreen(BoardOrigin + CellCentre(cell)));
        const QImage picture = Render(expected);
        ASSERT_TRUE(WaitUntil([&] { return Difference(Server->Grab(board), picture).empty(); }, Slow))
            << "press " << press;
        cells = expected;
    }
    CloseAndCheck();
}

TEST_F(UnderValgrind, SnakeStartPlayQuit)
{
    Start(TIVARO_SNAKE_PROGRAM, SnakeCaption);
    SnakeBoard board(*Server, *App);
    const QImage before = board.Shown();
    board.ClickStart();
    // Slow as it is, the program may draw its start only after some ticks.
    board.WaitForStart(before, 9, Slow);
    Server->Key(App->Window(), "Up");
    // Up to a wall, or into food (a new one then placed), then the end.
    std::optional<TopWindow> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = board.MessageBox()).has_value(); }, Slow)) << "no game-over box";
    Server->Key(box->Id, "Return");
    ASSERT_TRUE(WaitUntil([&] { return !Server->Visible(box->Id); }, Slow)) << "Return did not close the box";
    CloseAndCheck();
}
