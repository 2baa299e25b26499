#pragma once
// A sound cue as the play layer decides it, and its samples, the same for
// every front end: a front end only hands the samples to its sound device.
#include <cstdint>
#include <memory>
#include <optional>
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

// The cues waiting for a front end's sound device, as its worker takes them:
// a step's cues (a chime, then the food's place) play in turn; an older one
// gives way to a newer beyond two, and one that waited too long (a device
// just opening, a busy machine) is dropped, since the snake has moved on
// from the place it tells of. Times are any steady clock's, in milliseconds;
// the owner holds the lock.
class CueQueue {
public:
    // Past this a cue is stale: a step is 300 ms.
    static constexpr int64_t StaleMs = 150;

    void Push(const SoundCue& cue) { Push(cue, NowMs()); }
    void Push(const SoundCue& cue, int64_t nowMs);
    // The oldest cue still timely, if any; stale ones are gone with it.
    std::optional<SoundCue> Take() { return Take(NowMs()); }
    std::optional<SoundCue> Take(int64_t nowMs);
    bool Empty() const { return Count == 0; }

private:
    static int64_t NowMs();
    struct Waiting {
        SoundCue Cue;
        int64_t QueuedMs = 0;
    };
    Waiting Cues[2]{}; // the oldest first
    int Count = 0;
};

// A front end's sound device (PulseSound, WaveSound), made when sound is
// first switched on, so that only then is its library loaded. Switched off,
// it is kept: no cue comes to it then.
template <class Device>
class SoundDevice {
public:
    void SwitchOn()
    {
        if (!Made)
            Made = std::make_unique<Device>();
    }
    void Play(const SoundCue& cue)
    {
        if (Made)
            Made->Play(cue);
    }

private:
    std::unique_ptr<Device> Made;
};

} // namespace tivaro
