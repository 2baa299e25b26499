#pragma once
// The snake's cues on Linux, through the desktop's sound server (PulseAudio,
// or PipeWire's pulse server) with libpulse-simple, loaded at run time when
// the first one is made: a player who never turns sound on never loads it.
// A worker thread does all the waiting; Play returns at once.
#include "shell/Sound.h"

#include <memory>

namespace tivaro {

class PulseSound {
public:
    PulseSound();
    // Waits a moment for the worker to close its stream; one stuck on a
    // server that does not answer is left behind, never waited for.
    ~PulseSound();
    PulseSound(const PulseSound&) = delete;
    PulseSound& operator=(const PulseSound&) = delete;

    // Plays the cue after the ones before it; of those still waiting, only
    // the newest stay, so the sound never falls behind the game.
    void Play(const SoundCue& cue);

    struct Shared;

private:
    std::shared_ptr<Shared> State;
};

} // namespace tivaro
