#pragma once
// The snake's cues on Windows, through waveOut (winmm, in every Windows since
// 95), loaded at run time when the first one is made, so it adds nothing to
// the program's imports or its start. A worker thread does all the waiting;
// Play returns at once.
#include "shell/Sound.h"

namespace tivaro::win32 {

class WaveSound {
public:
    WaveSound();
    // Waits a moment for the worker to close the device; one stuck in a
    // driver is left behind, never waited for.
    ~WaveSound();
    WaveSound(const WaveSound&) = delete;
    WaveSound& operator=(const WaveSound&) = delete;

    // Plays the cue after the ones before it; of those still waiting, only
    // the newest stay, so the sound never falls behind the game.
    void Play(const SoundCue& cue);

    struct Shared;

private:
    Shared* State;
};

} // namespace tivaro::win32
