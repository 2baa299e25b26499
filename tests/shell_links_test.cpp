// The publisher links and the promotion button of the shared window.
#include "CompanionTestSupport.h"
#include "qt/BoxesMainFrm.h"
#include "programs/Descriptions.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivaro;

namespace {

// Clicks the logo and the promotion button of a real BoxesMainFrm, and checks which addresses are
// opened and when the button is shown. Window swaps the form's Opener for one that appends to
// Calls, so a click leaves an owner and an address to compare. Prefix sets up the companion's
// files and registry on disk. It has to be built before the Window that should see it, because the
// form looks for the companion while it is being constructed.
struct Opened {
    QWidget* Owner;
    QString Address;
};

// A window whose opener records instead of starting a browser.
struct Window {
    explicit Window(std::vector<int32_t> script = {})
    {
        auto random = std::make_unique<ScriptedRandom>(std::move(script));
        // Kept as a plain pointer because the move below empties the unique_ptr; the form then
        // holds the object.
        Random = random.get();
        Frm = std::make_unique<BoxesMainFrm>(BoxesWindow(), std::move(random));
        // Captures this, so a Window must stay where it was built.
        Frm->Opener = [this](QWidget* owner, const QString& address) { Calls.push_back({owner, address}); };
    }
    ScriptedRandom* Random;
    std::unique_ptr<BoxesMainFrm> Frm;
    std::vector<Opened> Calls;
};

// A Wine prefix for the companion, set as WINEPREFIX while it lives.
class Prefix {
public:
    explicit Prefix(const char* fixture)
    {
        const std::filesystem::path root = Dir.path().toStdString();
        std::filesystem::create_directories(root / "drive_c" / "Kestrova");
        // With a null fixture the registry still names the program, but no file is there.
        if (fixture)
            std::filesystem::copy_file(companion_test::FixturePath(fixture), root / "drive_c/Kestrova/Kestrova.exe");
        companion_test::WriteText(root / "system.reg",
                                  companion_test::KestrovaRegistry(R"(@="C:\\Kestrova\\Kestrova.exe")"));
        qputenv("WINEPREFIX", Dir.path().toLocal8Bit());
    }
    // Runs before Dir is destroyed, so the variable never names a deleted directory.
    ~Prefix() { qunsetenv("WINEPREFIX"); }
    std::filesystem::path Root() const { return Dir.path().toStdString(); }

private:
    QTemporaryDir Dir;
};

} // namespace

TEST(PublisherLinks, TheLogoOpensExactlyItsTooltip)
{
    Window w;
    w.Frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Frm.get()));
    QTest::mouseClick(w.Frm->LogoImage, Qt::LeftButton);
    ASSERT_EQ(w.Calls.size(), 1u);
    EXPECT_EQ(w.Calls[0].Address, w.Frm->LogoImage->toolTip());
    EXPECT_TRUE(w.Calls[0].Address.startsWith("https://"));
    EXPECT_EQ(w.Calls[0].Owner, w.Frm.get());
    QTest::mouseClick(w.Frm->LogoImage, Qt::RightButton);
    EXPECT_EQ(w.Calls.size(), 1u);
}

TEST(PublisherLinks, ThePromotionButtonReseedsAndOpensPageAOrB)
{
    // Draws 0..4 choose the first page, 5..9 the second.
    Window w({0, 4, 5, 9});
    QStringList opened;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(w.Frm->KestrovaSB, Qt::LeftButton);
        opened << w.Calls.back().Address;
    }
    EXPECT_EQ(w.Random->Reseeds, 4);
    // One draw below 10 for each click; the script takes both ends of each half, 0 and 4, then 5
    // and 9.
    EXPECT_EQ(w.Random->Bounds, (std::vector<int32_t>{10, 10, 10, 10}));
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_EQ(opened[2], opened[3]);
    EXPECT_NE(opened[0], opened[2]);
    EXPECT_TRUE(w.Frm->KestrovaSB->isVisibleTo(w.Frm.get())); // stays after a click
}

TEST(CompanionCheck, ThePromotionButtonShowsOnlyWhileTheCompanionIsAbsent)
{
    struct Case {
        const char* Fixture;
        bool Shown;
    };
    // A file at the registered path is not enough: v5_0.exe and noversion.exe leave the button
    // shown, just as a missing file does.
    const Case cases[] = {{"v5_1.exe", false}, {"v5_0.exe", true}, {"noversion.exe", true}, {nullptr, true}};
    for (const Case& c : cases) {
        Prefix prefix(c.Fixture);
        Window w;
        // The window is never shown here, so isVisible would be false in every case; isVisibleTo
        // ignores that.
        EXPECT_EQ(w.Frm->KestrovaSB->isVisibleTo(w.Frm.get()), c.Shown) << (c.Fixture ? c.Fixture : "no file");
        EXPECT_EQ(w.Frm->KestrovaSB->toolTip().count('\n'), 5);
    }
}

TEST(CompanionCheck, DecidedOnceAtStart)
{
    Prefix prefix("v6_0.exe");
    Window w;
    // Gone after construction but before showing: a second check at show time would find no
    // companion and bring the button back.
    std::filesystem::remove(prefix.Root() / "drive_c/Kestrova/Kestrova.exe");
    w.Frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Frm.get()));
    EXPECT_FALSE(w.Frm->KestrovaSB->isVisible());
}
