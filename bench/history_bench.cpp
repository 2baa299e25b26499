// Two figures of the play layer's keys and history, on seeded five-colour
// deals played by the program's own moves (a group chosen at random, never
// the hint's):
//  - keys per removal: walking to each chosen group with the cursor keys
//    (Home/End/Page Up/Page Down first when shorter, then arrows), against
//    N and Shift+N; one more key removes it, and one shows the cursor;
//  - after the move that lost the game (the board before it proven
//    clearable, the one after it proven dead by a larger search), how often
//    H names a way back: once, a "think time" after that move while play
//    goes on, and once after the loss. Between keys the worker gets the
//    think time, as a player would give it.
//
//   history_bench [--games N] [--think-ms T] [--truth-nodes N] [--seed S]
#include "ExhaustiveClearing.h"
#include "RecordingView.h"
#include "boxes/BoxesPlay.h"
#include "boxes/BoxesSolver.h"
#include "programs/Descriptions.h"
#include "shell/Texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

// The keys from one cell to another as the arrows and the jumps go.
int32_t ArrowKeys(CellPos from, CellPos to)
{
    const auto along = [](int32_t a, int32_t b, int32_t last) {
        const int32_t direct = std::abs(a - b);
        return std::min({direct, 1 + (b - 1), 1 + (last - b)});
    };
    return along(from.Col, to.Col, BoxesGame::Cols) + along(from.Row, to.Row, BoxesGame::Rows);
}

bool InGroup(BoxesGame game, CellPos group, CellPos cell)
{
    const int32_t size = game.FindGroup(group);
    for (int32_t i = 1; i <= size; ++i)
        if (game.GroupCells[i] == cell)
            return true;
    return false;
}

int32_t LoopOrder(CellPos p) { return (p.Col - 1) * BoxesGame::Rows + (BoxesGame::Rows - p.Row); }

struct Figures {
    int64_t Removals = 0, ArrowKeys = 0, GroupKeys = 0;
    int32_t Games = 0, Lost = 0, LosingMoveKnown = 0;
    int32_t AfterMoveWayBack = 0, AfterMoveExact = 0, AfterLossWayBack = 0, AfterLossExact = 0;
    int32_t WrongAnswers = 0;
};

// The message's step counts: the move named, the undos named (0 when none).
std::pair<int32_t, int32_t> Named(const std::string& message)
{
    int32_t move = 0, back = 0;
    const std::string lost(texts::LostAfterMove[0]), undo(texts::StepsBackToClearable[0]);
    if (message.rfind(lost, 0) == 0)
        move = std::atoi(message.c_str() + lost.size());
    if (const size_t at = message.find(undo); at != std::string::npos)
        back = std::atoi(message.c_str() + at + undo.size());
    return {move, back};
}

} // namespace

int main(int argc, char** argv)
{
    int32_t games = 30, thinkMs = 300;
    int64_t truthNodes = 4'000'000;
    uint32_t seed = 20261219;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--games"))
            games = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--think-ms"))
            thinkMs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--truth-nodes"))
            truthNodes = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = uint32_t(std::atoll(argv[i + 1]));
    }
    const auto think = std::chrono::milliseconds(thinkMs);
    Figures f;
    BoxesSolver truthSolver;
    for (int32_t g = 0; g < games; ++g) {
        RecordingView view({210, 336});
        BoxesPlay play(view, BoxesWindow(),
                       std::make_unique<ScriptedRandom>(std::vector<int32_t>{}, seed + uint32_t(g)),
                       [] { return false; });
        play.FormCreate();
        play.X3Click(5);
        ScriptedRandom choose({}, seed * 7 + uint32_t(g));
        choose.RecordBounds = false;
        std::vector<BlockBoardCells> positions{play.Game.BlockBoard};
        std::vector<std::string> afterMove; // H's message a think time after each move
        play.KeyDown({vk::Down});           // shows the cursor
        ++f.GroupKeys, ++f.ArrowKeys;
        for (;;) {
            BoxesGame probe = play.Game;
            const std::vector<CellPos> groups = GroupsOf(probe);
            if (groups.empty())
                break;
            const CellPos target = groups[size_t(choose.Uniform(int32_t(groups.size())))];
            const CellPos cursor = *play.KeyCursor();
            // Arrows: to the group's nearest cell.
            int32_t arrows = 1 << 30;
            const int32_t size = probe.FindGroup(target);
            for (int32_t i = 1; i <= size; ++i)
                arrows = std::min(arrows, ArrowKeys(cursor, probe.GroupCells[i]));
            f.ArrowKeys += arrows + 1;
            // N and Shift+N through the play itself.
            for (int keys = 0; !InGroup(play.Game, target, *play.KeyCursor()); ++keys) {
                const CellPos at = *play.KeyCursor();
                BoxesGame here = play.Game;
                // The cursor's group counts at its first cell in loop order.
                int32_t from = LoopOrder(at);
                if (here.FindGroup(at) >= 2)
                    for (int32_t i = 1; i <= here.GroupSize; ++i)
                        from = std::min(from, LoopOrder(here.GroupCells[i]));
                BoxesGame there = play.Game;
                int32_t to = LoopOrder(target);
                for (int32_t i = 1, n = there.FindGroup(target); i <= n; ++i)
                    to = std::min(to, LoopOrder(there.GroupCells[i]));
                play.KeyDown({vk::N, to < from});
                ++f.GroupKeys;
                if (keys > 200) {
                    std::fprintf(stderr, "N never reached the group\n");
                    return 1;
                }
            }
            ++f.GroupKeys;
            view.Messages.clear();
            play.KeyDown({vk::Space});
            ++f.Removals;
            positions.push_back(play.Game.BlockBoard);
            std::this_thread::sleep_for(think);
            BoxesGame after = play.Game;
            if (after.NoGroupLeft()) {
                afterMove.emplace_back();
                break;
            }
            view.Messages.clear();
            // H may move the cursor: the next walk starts from there, as a player's would.
            play.KeyDown({vk::H});
            afterMove.push_back(view.Messages.empty() ? std::string() : view.Messages.back());
        }
        ++f.Games;
        if (play.Game.BoardCleared())
            continue;
        ++f.Lost;
        view.Messages.clear();
        play.KeyDown({vk::H});
        const std::string afterLoss = view.Messages.empty() ? std::string() : view.Messages.back();
        // The truth, by a larger search, asked only where needed: back from
        // the end to the latest clearable position; the move after it lost
        // the game when the position it left is proven dead.
        std::vector<std::optional<SolverVerdict>> known(positions.size());
        const auto truthAt = [&](size_t i) {
            if (!known[i])
                known[i] = truthSolver.Solve(positions[i], {truthNodes, 0}).Verdict;
            return *known[i];
        };
        const int32_t last = int32_t(positions.size()) - 1;
        std::optional<int32_t> losing;
        for (int32_t i = last - 1; i >= 0; --i)
            if (truthAt(size_t(i)) == SolverVerdict::Clearable) {
                if (truthAt(size_t(i + 1)) == SolverVerdict::Dead)
                    losing = i + 1;
                break;
            }
        // Every answer is checked against the truth: no count names an unproven board.
        const auto check = [&](const std::string& message, int32_t shown) {
            const auto [move, back] = Named(message);
            const bool wrong = (back > 0 && truthAt(size_t(shown - back)) == SolverVerdict::Dead) ||
                               (move > 0 && (truthAt(size_t(move - 1)) == SolverVerdict::Dead ||
                                             truthAt(size_t(move)) == SolverVerdict::Clearable));
            f.WrongAnswers += wrong;
            return std::pair{move, back};
        };
        const auto [lossMove, lossBack] = check(afterLoss, last);
        if (!losing) {
            std::printf("game %d: lost after %d removals; the losing move not settled by the larger search; H: %s\n", g,
                        last, afterLoss.c_str());
            continue;
        }
        ++f.LosingMoveKnown;
        const std::string& justAfter = afterMove[size_t(*losing - 1)];
        const auto [moveNow, backNow] = check(justAfter, *losing);
        f.AfterMoveWayBack += backNow > 0;
        f.AfterMoveExact += moveNow == *losing;
        f.AfterLossWayBack += lossBack > 0;
        f.AfterLossExact += lossMove == *losing;
        std::printf("game %d: lost after %d removals, move %d lost it; H after it: %s; H after the loss: %s\n", g, last,
                    *losing, justAfter.empty() ? "(the cursor to a group)" : justAfter.c_str(), afterLoss.c_str());
    }
    std::printf("\nkeys per removal over %lld removals in %d games: arrows %.2f, N and Shift+N %.2f\n",
                static_cast<long long>(f.Removals), f.Games, double(f.ArrowKeys) / double(f.Removals),
                double(f.GroupKeys) / double(f.Removals));
    std::printf("games lost %d of %d; the losing move settled by a %lld-node search in %d\n", f.Lost, f.Games,
                static_cast<long long>(truthNodes), f.LosingMoveKnown);
    std::printf("H %d ms after the losing move: names a way back %d of %d, the losing move itself %d\n", thinkMs,
                f.AfterMoveWayBack, f.LosingMoveKnown, f.AfterMoveExact);
    std::printf("H after the loss: names a way back %d of %d, the losing move itself %d\n", f.AfterLossWayBack,
                f.LosingMoveKnown, f.AfterLossExact);
    std::printf("answers that named an unproven board: %d\n", f.WrongAnswers);
    return f.WrongAnswers == 0 ? 0 : 1;
}
