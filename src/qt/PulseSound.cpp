/*
 * Plays queued cues on a detached worker thread, so the game's thread does not wait for the sound
 * server. Play pushes a cue under the lock and wakes the worker, which takes it, releases the lock
 * and writes its samples. The object and the worker each hold the shared state, so it outlives
 * whichever ends first. Without a stream the worker still empties the queue, in silence.
 */
#include "qt/PulseSound.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tivaro {

namespace {

// libpulse-simple's ABI, stable since PulseAudio 0.9: declared here so the
// build needs no PulseAudio headers.
struct PaSampleFormat {
    int format;
    uint32_t rate;
    uint8_t channels;
};
struct pa_buffer_attr {
    uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};
constexpr int PaSampleS16le = 3;
constexpr int PaStreamPlayback = 1;
using pa_simple_new_t = void* (*)(const char*, const char*, int, const char*, const char*, const PaSampleFormat*,
                                  const void*, const pa_buffer_attr*, int*);
using pa_simple_write_t = int (*)(void*, const void*, size_t, int*);
using pa_simple_free_t = void (*)(void*);
using pa_strerror_t = const char* (*)(int);

// The server's buffer ahead of the speaker: a cue is heard this soon after
// it is written.
constexpr uint32_t BufferMs = 20;

} // namespace

// Lock guards every other member; Wake serves both directions, telling the worker of cues or
// stopping and the destructor of Finished.
struct PulseSound::Shared {
    std::mutex Lock;
    std::condition_variable Wake;
    CueQueue Waiting;
    bool Stopping = false;
    bool Finished = false;
};

namespace {

void Say(const std::string& why) { std::cerr << "TivaroSnake: no sound: " << why << "\n"; }

void Run(const std::shared_ptr<PulseSound::Shared>& state)
{
    void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    pa_simple_new_t simpleNew = nullptr;
    pa_simple_write_t simpleWrite = nullptr;
    pa_simple_free_t simpleFree = nullptr;
    pa_strerror_t strerror = nullptr;
    if (library) {
        simpleNew = reinterpret_cast<pa_simple_new_t>(dlsym(library, "pa_simple_new"));
        simpleWrite = reinterpret_cast<pa_simple_write_t>(dlsym(library, "pa_simple_write"));
        simpleFree = reinterpret_cast<pa_simple_free_t>(dlsym(library, "pa_simple_free"));
        strerror = reinterpret_cast<pa_strerror_t>(dlsym(library, "pa_strerror"));
    }
    void* stream = nullptr;
    if (!simpleNew || !simpleWrite || !simpleFree || !strerror) {
        const char* error = dlerror();
        Say(error ? error : "libpulse-simple.so.0 is incomplete");
    } else {
        const PaSampleFormat format{PaSampleS16le, uint32_t(CueSampleRate), 2};
        // A frame is 4 bytes, two channels of 16 bits: a rate of 48000 would give 48000 * 4 * 20 /
        // 1000 = 3840 bytes.
        const uint32_t bytes = uint32_t(CueSampleRate) * 4 * BufferMs / 1000;
        // uint32_t(-1) leaves a field to the server's default; only the target length is set.
        const pa_buffer_attr attr{uint32_t(-1), bytes, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
        int error = 0;
        stream = simpleNew(nullptr, "TivaroSnake", PaStreamPlayback, nullptr, "cues", &format, nullptr, &attr, &error);
        if (!stream)
            Say(strerror(error));
    }
    for (;;) {
        std::unique_lock<std::mutex> hold(state->Lock);
        // The condition is tested under the lock, so a cue pushed before the wait begins is not
        // missed. Stopping is looked at first, so cues still waiting are dropped.
        state->Wake.wait(hold, [&] { return state->Stopping || !state->Waiting.Empty(); });
        if (state->Stopping)
            break;
        const std::optional<SoundCue> cue = state->Waiting.Take();
        // The write below can block; holding the lock through it would block Play too.
        hold.unlock();
        if (!cue)
            continue;
        if (!stream)
            continue; // silence: the cue is dropped
        const std::vector<int16_t> frames = CueSamples(*cue);
        int error = 0;
        if (simpleWrite(stream, frames.data(), frames.size() * sizeof(int16_t), &error) < 0) {
            Say(strerror(error));
            simpleFree(stream);
            // After a failed write no new stream is opened: later cues are dropped, and the null
            // keeps the stream from being freed twice.
            stream = nullptr;
        }
    }
    if (stream)
        simpleFree(stream);
    // The library stays loaded: its threads may not have ended yet.
    std::lock_guard<std::mutex> hold(state->Lock);
    state->Finished = true;
    state->Wake.notify_all();
}

} // namespace

PulseSound::PulseSound() : State(std::make_shared<Shared>())
{
    // The lambda copies the shared pointer, not this, so the worker may outlive the object.
    std::thread([state = State] { Run(state); }).detach();
}

PulseSound::~PulseSound()
{
    std::unique_lock<std::mutex> hold(State->Lock);
    State->Stopping = true;
    State->Wake.notify_all();
    // Waiting releases the lock, which the worker needs to see Stopping and to set Finished. After
    // 500 ms the destructor goes on regardless.
    State->Wake.wait_for(hold, std::chrono::milliseconds(500), [&] { return State->Finished; });
}

void PulseSound::Play(const SoundCue& cue)
{
    std::lock_guard<std::mutex> hold(State->Lock);
    State->Waiting.Push(cue);
    State->Wake.notify_all();
}

} // namespace tivaro
