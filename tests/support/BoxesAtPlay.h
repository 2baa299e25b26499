#pragma once
// TivaroBoxes's play layer on a recording view, for the play tests: a game
// shown from a picture, keys and clicks, and the drawing the board must show.
#include "BoardPictures.h"
#include "RecordingView.h"
#include "boxes/BoxesDrawing.h"
#include "boxes/BoxesPlay.h"
#include "programs/Descriptions.h"
#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tivaro::testing {

// A board with groups of every colour, and lone blocks between them.
inline const std::vector<std::string> Rich = {"1122334455", "1223344556", "6677889912", "1213141516"};

struct BoxesAtPlay {
    explicit BoxesAtPlay(PixelSize board = {210, 336})
        : View(board), Play(View, BoxesWindow(), std::make_unique<ScriptedRandom>(), [] { return false; })
    {
        Play.FormCreate();
        Forget();
    }
    // A dealt game showing the picture, nothing recorded yet.
    void Show(const std::vector<std::string>& picture)
    {
        Play.EasyItemClick();
        SetBoard(Play.Game, picture);
        Play.DrawBlockBoard();
        Forget();
    }
    void Forget()
    {
        View.Calls.clear();
        View.Messages.clear();
        View.FocusedCells.clear();
        View.Heard.clear();
    }
    bool Key(KeyPress key) { return Play.KeyDown(key); }
    bool Press(uint32_t virtualKey) { return Play.KeyDown({virtualKey}); }
    // A left press in the middle of a cell of the 210 x 336 board.
    void Click(CellPos cell)
    {
        Play.MainImageMouseDown(MouseButton::Left, (cell.Col - 1) * 21 + 10, (cell.Row - 1) * 21 + 10);
    }
    // H until the search has settled the board on show (each press while it
    // searches says so), or while its answer is one of `notYet` (one that
    // may still grow as earlier boards are settled); what a screen reader
    // heard from the last one.
    std::vector<std::string> AskForHint(std::initializer_list<std::string_view> notYet = {})
    {
        for (int tries = 0; tries < 2000; ++tries) {
            Forget();
            EXPECT_TRUE(Press(vk::H));
            const auto waiting = [&](std::string_view answer) {
                return answer == texts::HintSearching || std::find(notYet.begin(), notYet.end(), answer) != notYet.end();
            };
            if (View.Messages.size() != 1 || !waiting(View.Messages[0]))
                return View.Heard;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the search never settled";
        return {};
    }
    // What the board must show: the whole drawing with the cursor's marks.
    std::vector<uint32_t> Expected(PixelSize size = {210, 336})
    {
        std::vector<uint32_t> pixels(size_t(size.Width) * size_t(size.Height));
        Canvas canvas({reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t{size.Width} * 4, size.Width, size.Height});
        DrawBlockBoard(canvas, Play.Game);
        const BoardMarks marks = MarksFor(Play.Game, Play.KeyCursor());
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                DrawCellMark(canvas, Play.Game.BoardSize, {c, r}, marks[c][r]);
        return pixels;
    }

    RecordingView View;
    BoxesPlay Play;
};

} // namespace tivaro::testing
