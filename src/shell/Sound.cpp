#include "shell/Sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace tivaro {

namespace {

struct Note {
    double Hz;
    int32_t Ms;
};

// The notes a kind of cue is made of, one after the other.
std::vector<Note> NotesOf(const SoundCue& cue)
{
    switch (cue.Kind) {
    case CueKind::Step: return {{cue.FrequencyHz, cue.DurationMs}};
    case CueKind::Warning: return {{cue.FrequencyHz, cue.DurationMs}};
    // A rest that sets it apart from the step's cue before it, then two
    // rising notes.
    case CueKind::Eat:
        return {{0, cue.DurationMs - cue.DurationMs * 3 / 8 * 2},
                {1046.5, cue.DurationMs * 3 / 8},
                {1568.0, cue.DurationMs * 3 / 8}};
    case CueKind::End: return {{523.3, cue.DurationMs / 3}, {392.0, cue.DurationMs / 3}, {261.6, cue.DurationMs / 3}};
    }
    return {};
}

} // namespace

std::vector<int16_t> CueSamples(const SoundCue& cue)
{
    // Equal power: a centred cue is as loud as one at a side.
    const double angle = (std::clamp(cue.Pan, -1.0, 1.0) + 1) * std::numbers::pi / 4;
    const double peak = 0.5 * 32767 * std::clamp(cue.Volume, 0.0, 1.0);
    const double left = std::cos(angle) * peak, right = std::sin(angle) * peak;
    std::vector<int16_t> frames;
    for (const Note& note : NotesOf(cue)) {
        const int64_t count = int64_t{note.Ms} * CueSampleRate / 1000;
        const int64_t ramp = std::min<int64_t>(CueSampleRate / 200, count / 2); // 5 ms in and out
        for (int64_t i = 0; i < count; ++i) {
            const double t = double(i) / CueSampleRate;
            double wave = note.Hz > 0 ? std::sin(2 * std::numbers::pi * note.Hz * t) : 0;
            // The warning buzzes: a square wave is heard apart from any tone.
            if (cue.Kind == CueKind::Warning)
                wave = wave >= 0 ? 0.6 : -0.6;
            const double envelope = std::min({1.0, double(i) / double(std::max<int64_t>(ramp, 1)),
                                              double(count - 1 - i) / double(std::max<int64_t>(ramp, 1))});
            frames.push_back(static_cast<int16_t>(std::lround(wave * envelope * left)));
            frames.push_back(static_cast<int16_t>(std::lround(wave * envelope * right)));
        }
    }
    return frames;
}

int64_t CueQueue::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CueQueue::Push(const SoundCue& cue, int64_t nowMs)
{
    if (Count == 2) {
        Cues[0] = Cues[1];
        Count = 1;
    }
    Cues[Count++] = {cue, nowMs};
}

std::optional<SoundCue> CueQueue::Take(int64_t nowMs)
{
    while (Count > 0) {
        const Waiting first = Cues[0];
        Cues[0] = Cues[1];
        --Count;
        if (nowMs - first.QueuedMs <= StaleMs)
            return first.Cue;
    }
    return std::nullopt;
}

} // namespace tivaro
