#pragma once
// A sound cue as the play layer decides it, and its samples, the same for
// every front end: a front end only hands the samples to its sound device.
#include <cstdint>
#include <vector>

namespace tivaro {

enum class CueKind { Step, Warning, Eat, End };

struct SoundCue {
    CueKind Kind = CueKind::Step;
    double Pan = 0;         // -1 full left .. +1 full right
    double FrequencyHz = 0; // a step's tone
    double Volume = 1;      // 0..1
    int32_t DurationMs = 0;

    bool operator==(const SoundCue&) const = default;
};

inline constexpr int32_t CueSampleRate = 44100;

// The cue as 16-bit stereo frames at CueSampleRate, left then right; each of
// its notes starts and ends at zero, so it never clicks.
std::vector<int16_t> CueSamples(const SoundCue& cue);

} // namespace tivaro
