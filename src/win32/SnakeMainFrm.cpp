/*
 * Joins the snake game to its window: hooked key messages and timer ticks go in to the Snake
 * member, and its requests for the timer, the caption and sound come back through the overrides.
 */
#include "win32/SnakeMainFrm.h"

#include "win32/Application.h"
#include "win32/Text.h"

namespace tivaro::win32 {

namespace {
constexpr UINT_PTR Timer1 = 1;
}

SnakeMainFrm::SnakeMainFrm(HINSTANCE instance, const WindowDescription& description)
    : TMainFrm(instance, description),
      Snake(*this, description)
{
    if (!Created())
        return;
    Attach(Snake);
    Snake.FormCreate();
}

void SnakeMainFrm::InstallKeyHook()
{
    InstallMessageHook(
        [this](const MSG& message) { Snake.AppMessage(message.message, static_cast<uint32_t>(message.wParam)); });
}

void SnakeMainFrm::SetCaption(std::string_view caption) { SetWindowTextW(Window, Wide(caption).c_str()); }

void SnakeMainFrm::SetTimer1Enabled(bool enabled)
{
    // KillTimer does not take back a WM_TIMER already in the queue; OnGameMessage checks this
    // flag, so such a late tick cannot step a stopped game.
    TimerOn = enabled;
    if (enabled)
        SetTimer(Window, Timer1, SnakePlay::TickMs, nullptr);
    else
        KillTimer(Window, Timer1);
}

void SnakeMainFrm::SetSoundOn(bool on)
{
    if (on)
        Sound.SwitchOn();
}

void SnakeMainFrm::PlayCue(const SoundCue& cue) { Sound.Play(cue); }

bool SnakeMainFrm::OnGameMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_TIMER || wParam != Timer1 || !TimerOn)
        return false;
    Snake.Timer1Timer();
    return true;
}

} // namespace tivaro::win32
