// Long play through the real window handlers, headless, watching the
// resident memory: it must not grow once warmed up. TIVARO_SOAK=full runs the
// full counts; the default is a tenth of them.
//
// Warmed up means after the first game has ended and its box has closed: the
// first box pays one-time costs (TivaroSnake lays out its first Chinese text
// there and loads the CJK font, some MB), which are not growth. Each soak
// plays at least two more games after that point.
#include "ModalBoxes.h"
#include "SnakeAutopilot.h"
#include "qt/BoxesMainFrm.h"
#include "programs/Descriptions.h"
#include "qt/SnakeMainFrm.h"

#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

int Scale() { return qgetenv("TIVARO_SOAK") == "full" ? 10 : 1; }

// AddressSanitizer holds freed memory in quarantine: resident size grows
// by design there, so only plain builds judge it.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t AllowedGrowthKb = 1 << 30;
#else
constexpr int64_t AllowedGrowthKb = 1024;
#endif

int64_t ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// The autopilot's arrow as the key a player presses.
Qt::Key QtKey(ArrowKey key)
{
    switch (key) {
    case ArrowKey::Left: return Qt::Key_Left;
    case ArrowKey::Up: return Qt::Key_Up;
    case ArrowKey::Right: return Qt::Key_Right;
    case ArrowKey::Down: return Qt::Key_Down;
    }
    return Qt::Key_unknown;
}

} // namespace

TEST(Soak, SnakeTicksWithAnAutopilotHoldMemorySteady)
{
    ModalBoxes boxes;
    auto random = std::make_unique<ScriptedRandom>();
    random->RecordBounds = false; // it would keep every draw
    SnakeMainFrm frm(SnakeWindow(), std::move(random));
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    // A game takes 7,800..10,200 ticks: three or more at the tenth size.
    const int ticks = 32000 * Scale();
    int64_t warm = 0;
    int games = 0;
    frm.EasyItemClick();
    frm.Timer1.stop(); // the test drives the ticks
    for (int i = 0; i < ticks; ++i) {
        const CellPos head = frm.Game().SnakeBody[1];
        QTest::keyClick(frm.windowHandle(), QtKey(KeyTowards(head, NextWithShortcuts(frm.Game()))));
        frm.Timer1Timer();
        if (boxes.Boxes.size() > static_cast<size_t>(games)) {
            if (++games == 1) // the board filled up; the first box has come and gone
                warm = ResidentKb();
            frm.EasyItemClick();
        }
        frm.Timer1.stop();
    }
    const int64_t grown = ResidentKb() - warm;
    RecordProperty("resident_growth_kb", std::to_string(grown));
    RecordProperty("games_after_warm_up", std::to_string(games - 1));
    ASSERT_GE(games - 1, 2) << "games after warm-up in " << ticks << " ticks";
    EXPECT_LT(grown, AllowedGrowthKb) << "KiB after " << ticks << " ticks";
}

TEST(Soak, BlockGamesPlayedToTheirEndHoldMemorySteady)
{
    ModalBoxes boxes;
    BoxesMainFrm frm(BoxesWindow());
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    std::mt19937 engine(3);
    const int games = 200 * Scale();
    int64_t warm = 0;
    for (int game = 0; game < games; ++game) {
        if (game == 1) // the first game's box has closed
            warm = ResidentKb();
        frm.ColourItems[game % 8]->trigger();
        const size_t before = boxes.Boxes.size();
        for (int presses = 0; boxes.Boxes.size() == before; ++presses) {
            ASSERT_LT(presses, 10000);
            // Press a removable group when there is one, as a player would.
            const bool stuck = frm.Game().NoGroupLeft();
            ASSERT_FALSE(stuck);
            const CellPos cell = frm.Game().GroupCells[1];
            const QPoint pixel((cell.Col - 1) * 21 + static_cast<int>(engine() % 21),
                               (cell.Row - 1) * 21 + static_cast<int>(engine() % 21));
            QTest::mouseClick(frm.MainImage, Qt::LeftButton, {}, pixel);
        }
    }
    const int64_t grown = ResidentKb() - warm;
    RecordProperty("resident_growth_kb", std::to_string(grown));
    RecordProperty("games_after_warm_up", std::to_string(games - 1));
    EXPECT_LT(grown, AllowedGrowthKb) << "KiB after " << games << " games";
    EXPECT_EQ(boxes.Boxes.size(), static_cast<size_t>(games));
}
