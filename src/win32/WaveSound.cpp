/*
 * Plays cues one at a time on a worker thread. Play pushes a cue into the queue under the lock and
 * sets Wake; Run takes cues out, turns each into samples and waits for the device to finish with
 * them. The destructor sets Stopping, wakes the worker and waits for Finished before it frees the
 * state both sides share.
 */
#include "win32/WaveSound.h"

#include "win32/SystemLibrary.h"

#include <windows.h>

#include <mmsystem.h>
#include <process.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace tivaro::win32 {

struct WaveSound::Shared {
    CRITICAL_SECTION Lock;
    HANDLE Wake = nullptr;     // auto-reset: a cue, or the end
    HANDLE Finished = nullptr; // manual-reset: the worker is gone
    CueQueue Waiting;
    bool Stopping = false;
};

namespace {

using waveOutOpen_t = MMRESULT(WINAPI*)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
using waveOutHeader_t = MMRESULT(WINAPI*)(HWAVEOUT, LPWAVEHDR, UINT);
using waveOutClose_t = MMRESULT(WINAPI*)(HWAVEOUT);

void Say(const char* why)
{
    std::fprintf(stderr, "TivaroSnake: no sound: %s\n", why);
    std::fflush(stderr);
}

unsigned __stdcall Run(void* argument)
{
    auto* state = static_cast<WaveSound::Shared*>(argument);
    HMODULE winmm = LoadSystemLibrary(L"winmm.dll");
    waveOutOpen_t open = nullptr;
    waveOutHeader_t prepare = nullptr, write = nullptr, unprepare = nullptr;
    waveOutClose_t reset = nullptr, close = nullptr;
    HWAVEOUT device = nullptr;
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!Find(winmm, "waveOutOpen", open) || !Find(winmm, "waveOutPrepareHeader", prepare) ||
        !Find(winmm, "waveOutWrite", write) || !Find(winmm, "waveOutUnprepareHeader", unprepare) ||
        !Find(winmm, "waveOutReset", reset) || !Find(winmm, "waveOutClose", close) || !done) {
        Say("winmm.dll has no waveOut");
    } else {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = DWORD(CueSampleRate);
        format.wBitsPerSample = 16;
        // Two channels of 16 bits: 2 * 2 = 4 bytes a frame.
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        if (open(&device, WAVE_MAPPER, &format, DWORD_PTR(done), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            // The loop below still runs with no device and takes cues only to drop them, so the
            // queue is emptied and stopping works as usual.
            device = nullptr;
            Say("no wave output device");
        }
    }
    for (;;) {
        EnterCriticalSection(&state->Lock);
        const bool stopping = state->Stopping;
        const std::optional<SoundCue> cue = state->Waiting.Take();
        LeaveCriticalSection(&state->Lock);
        if (stopping)
            break;
        if (!cue) {
            // Wake stays set if a cue arrives after the lock is released, so this wait then
            // returns at once. Several cues may leave it set just once, which is why the loop
            // empties the queue before it waits.
            WaitForSingleObject(state->Wake, INFINITE);
            continue;
        }
        if (!device)
            continue;
        std::vector<int16_t> frames = CueSamples(*cue);
        WAVEHDR header{};
        header.lpData = reinterpret_cast<LPSTR>(frames.data());
        header.dwBufferLength = DWORD(frames.size() * sizeof(int16_t));
        if (prepare(device, &header, sizeof header) != MMSYSERR_NOERROR)
            continue;
        if (write(device, &header, sizeof header) == MMSYSERR_NOERROR) {
            // Done by the cue's length and a margin; a driver that never
            // says so is reset rather than waited for.
            const DWORD limit = DWORD(cue->DurationMs) + 1000;
            const DWORD start = GetTickCount();
            // The flag decides, not the event, which opening the device also signals. A 200 ms cue
            // gives a limit of 1200 ms; the unsigned subtraction stays right when the tick count
            // wraps to 0.
            while (!(header.dwFlags & WHDR_DONE) && GetTickCount() - start < limit)
                WaitForSingleObject(done, 50);
            // The reset hands the buffer back, so it can be unprepared before header and frames go
            // out of scope.
            if (!(header.dwFlags & WHDR_DONE))
                reset(device);
        }
        unprepare(device, &header, sizeof header);
    }
    if (device) {
        reset(device);
        close(device);
    }
    if (done)
        CloseHandle(done);
    // The last use of state: once this is set, the destructor may delete it.
    SetEvent(state->Finished);
    return 0;
}

} // namespace

WaveSound::WaveSound() : State(new Shared)
{
    InitializeCriticalSection(&State->Lock);
    State->Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    State->Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // _beginthreadex, not CreateThread: the worker uses the C run-time.
    const uintptr_t thread = State->Wake && State->Finished ? _beginthreadex(nullptr, 0, Run, State, 0, nullptr) : 0;
    // Closing the handle does not end the thread. With no worker, Finished is set here so that the
    // destructor has nothing to wait for.
    if (thread)
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    else
        SetEvent(State->Finished);
}

WaveSound::~WaveSound()
{
    EnterCriticalSection(&State->Lock);
    State->Stopping = true;
    LeaveCriticalSection(&State->Lock);
    if (State->Wake)
        SetEvent(State->Wake);
    if (!State->Finished || WaitForSingleObject(State->Finished, 500) != WAIT_OBJECT_0)
        return; // the worker still holds the state: it is left to it
    CloseHandle(State->Wake);
    CloseHandle(State->Finished);
    DeleteCriticalSection(&State->Lock);
    delete State;
}

void WaveSound::Play(const SoundCue& cue)
{
    EnterCriticalSection(&State->Lock);
    State->Waiting.Push(cue);
    LeaveCriticalSection(&State->Lock);
    SetEvent(State->Wake);
}

} // namespace tivaro::win32
