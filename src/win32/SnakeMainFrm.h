#pragma once
// TivaroSnake's window in Win32: the shell with the snake game, stepped by a
// timer and turned with the arrow keys through the application's hook.
#include "snake/SnakePlay.h"
#include "win32/MainFrm.h"
#include "win32/WaveSound.h"

#include <memory>

namespace tivaro::win32 {

class SnakeMainFrm final : public TMainFrm, public SnakeView {
public:
    SnakeMainFrm(HINSTANCE instance, const WindowDescription& description);

private:
    bool OnGameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void InstallKeyHook() override;
    void SetCaption(std::string_view caption) override;
    bool Timer1Enabled() const override { return TimerOn; }
    void SetTimer1Enabled(bool enabled) override;
    void SetSoundOn(bool on) override;
    void PlayCue(const SoundCue& cue) override;

    SoundDevice<WaveSound> Sound;
    SnakePlay Snake;
    bool TimerOn = false;
};

} // namespace tivaro::win32
