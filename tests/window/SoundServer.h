#pragma once
// A real sound server for the snake's cues: a PulseAudio daemon of the test's
// own with one null sink, whose monitor parec records into a file; and what
// a listener hears in that recording, cue by cue, from the samples alone.
#include "XSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tivaro::window {

class SoundServer {
public:
    // Throws when the daemon does not come up.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // What a client needs to play to this server and to no other.
    EnvChanges ClientEnv() const;
    std::string Log() const;

    // Records the sink's monitor from now on, as 16-bit stereo at 44.1 kHz.
    void StartRecording();
    // The frames recorded since StartRecording that were not read before,
    // left and right interleaved.
    std::vector<int16_t> ReadNew();

private:
    TempDir Temp;
    std::unique_ptr<Process> Daemon;
    std::unique_ptr<Process> Recorder;
    std::filesystem::path RecordingFile;
    uint64_t Read = 0; // bytes
};

struct HeardCue {
    double Start = 0;      // seconds into the recording
    double DurationMs = 0; // of sound, up to the silence after it
    double Pan = 0;        // -1..1, by the channels' energy and an equal-power law
    double Hz = 0;         // by the median period between rising zero crossings
    double Peak = 0;       // 0..1 of full scale
};

// Cuts the recording into cues at silences of at least 10 ms.
class CueListener {
public:
    // The cues that ended within these frames (or earlier ones).
    std::vector<HeardCue> Hear(const std::vector<int16_t>& frames);

private:
    std::vector<int16_t> Current; // the cue being heard
    int64_t CurrentStart = 0;
    int64_t Position = 0; // frames heard so far
    int Quiet = 0;        // blocks of silence since the last sound
    std::vector<int16_t> Block;
};

} // namespace tivaro::window
