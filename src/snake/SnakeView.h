#pragma once
// The window as TivaroSnake's play sees it: the shell's view and what only
// the snake asks of its window, so that a block game's window has none of it.
#include "shell/ShellView.h"

#include <string_view>

namespace tivaro {

class SnakeView : public virtual ShellView {
public:
    // The application-wide key hook: SnakePlay::AppMessage sees every key.
    virtual void InstallKeyHook() = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    virtual bool Timer1Enabled() const = 0;
    virtual void SetTimer1Enabled(bool enabled) = 0;
    // Switched on before the first cue, and only then may a front end load
    // its sound library. A cue is queued, never waited for; with no sound
    // device it is silence.
    virtual void SetSoundOn(bool on) = 0;
    virtual void PlayCue(const SoundCue& cue) = 0;
};

} // namespace tivaro
