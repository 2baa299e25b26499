#include "shell/ShellPlay.h"

#include "PublisherSettings.h"
#include "shell/ShellControls.h"
#include "shell/companion/Companion.h"

#include <algorithm>

namespace tivaro {

ShellPlay::ShellPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
                     std::function<bool()> companionPresent)
    : View(view),
      Desc(description),
      RandomPtr(random ? std::move(random) : std::make_unique<ClockRandom>()),
      CompanionPresent(companionPresent ? std::move(companionPresent) : [] { return companion::KestrovaPresent(); })
{
}

void ShellPlay::FormCreate()
{
    View.SetTooltipHidePause(TooltipHidePauseMs);
    GameSetup();
    View.SetKestrovaHint(PromotionHint);
    // Decided once: installing or removing the companion later changes nothing.
    View.SetKestrovaVisible(!CompanionPresent());
    // Both front ends paint the window through an off-screen buffer.
}

void ShellPlay::StarSBClick()
{
    if (Desc.StartButtonOpensMenu)
        View.PopupStartMenu();
    else
        EasyItemClick();
}

void ShellPlay::X3Click(int32_t count)
{
    // Only the menu's own counts: anything else would deal an unplayable board.
    if (std::find(ColourCounts.begin(), ColourCounts.end(), count) == ColourCounts.end())
        return;
    View.CheckColourItem(count);
    SpliteXItemTag = count;
    EasyItemClick();
}

void ShellPlay::EasyItemClick()
{
    View.HideInstructions();
    NewGame(SpliteXItemTag);
}

void ShellPlay::LogoImageClick() { View.OpenAddress(HomePageAddress); }

void ShellPlay::KestrovaSBClick()
{
    RandomPtr->Reseed();
    View.OpenAddress(RandomPtr->Uniform(10) <= 4 ? DownloadPageA : DownloadPageB);
}

bool ShellPlay::KeyDown(KeyPress key)
{
    // A held key repeats: one new game, one menu.
    const bool once = !key.Repeat;
    if ((key.VirtualKey == vk::F2 && key.Plain()) || (key.VirtualKey == vk::N && key.Ctrl && !key.Alt && !key.Shift)) {
        if (once)
            EasyItemClick();
        return true;
    }
    const bool menuKey = (key.VirtualKey == vk::Apps && key.Plain()) ||
                         (key.VirtualKey == vk::F10 && key.Shift && !key.Ctrl && !key.Alt);
    if (menuKey && MenuKeyOpensStartMenu(Desc)) {
        if (once)
            View.PopupStartMenuAtStartButton();
        return true;
    }
    return GameKeyDown(key);
}

} // namespace tivaro
