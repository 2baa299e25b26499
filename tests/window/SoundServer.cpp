/*
 * Runs a PulseAudio daemon in a temporary folder, records what clients play to its null sink, and
 * cuts the samples into cues with their pan, pitch and peak. Clients must be started with
 * ClientEnv to reach it. StartRecording has parec write the sink's monitor to a file, ReadNew
 * hands out the frames added since the last call, and CueListener::Hear takes them in that order.
 * The sample rate is the same in the daemon's sink, in parec and in Rate, and times and pitches
 * depend on that.
 */
#include "SoundServer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tivaro::window {

namespace {

constexpr int Rate = 44100;
// Integer division makes this 220 frames, slightly under 5 ms.
constexpr int BlockFrames = Rate / 200; // 5 ms
constexpr double SoundLevel = 200;      // mean magnitude of a block with sound in it

// A file that cannot be opened gives an empty string, so Log works before anything is written.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

SoundServer::SoundServer()
{
    const std::filesystem::path runtime = Temp.Path() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // As root, PulseAudio only warns: a per-user daemon in a folder of its
    // own, with no D-Bus (none to reach, and none to autolaunch on our X
    // display), no shared memory and no exit when idle.
    Daemon = std::make_unique<Process>(
        std::vector<std::string>{"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--disable-shm=yes", "--log-target=stderr",
                                 "--load=module-null-sink sink_name=tivaro rate=44100",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                                     (runtime / "native").string()},
        EnvChanges{{"HOME", Temp.Path().string()},
                   {"XDG_RUNTIME_DIR", runtime.string()},
                   {"XDG_CONFIG_HOME", (Temp.Path() / "config").string()},
                   {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                   {"DISPLAY", std::nullopt},
                   {"PULSE_SERVER", std::nullopt}},
        Temp.Path() / "pulseaudio.log");
    const EnvChanges env = ClientEnv();
    // pactl is asked only while the daemon runs; its success shows that the socket accepts
    // clients, which a running process alone would not.
    if (!WaitUntil([&] { return Daemon->Running() && Run({"pactl", "info"}, env, 5s).ExitCode == 0; }, 20s, 50ms))
        throw std::runtime_error("no PulseAudio daemon: " + Log());
}

SoundServer::~SoundServer()
{
    // The recorder is a client of the daemon, so it ends first.
    Recorder.reset();
    Daemon.reset();
}

EnvChanges SoundServer::ClientEnv() const
{
    return {{"PULSE_SERVER", "unix:" + (Temp.Path() / "runtime" / "native").string()},
            {"PULSE_SINK", "tivaro"},
            {"PULSE_COOKIE", (Temp.Path() / "cookie").string()}};
}

std::string SoundServer::Log() const { return Slurp(Temp.Path() / "pulseaudio.log"); }

void SoundServer::StartRecording()
{
    // The last test's recorder goes first: two writing one file at their own
    // offsets would leave a hole of silence before this recording.
    Recorder.reset();
    RecordingFile = Temp.Path() / "monitor.raw";
    std::error_code ignored;
    std::filesystem::remove(RecordingFile, ignored);
    Read = 0;
    Recorder = std::make_unique<Process>(
        std::vector<std::string>{"parec", "--device=tivaro.monitor", "--format=s16le", "--rate=44100",
                                 "--channels=2", "--latency-msec=5", "--raw", RecordingFile.string()},
        ClientEnv(), Temp.Path() / "parec.log");
}

std::vector<int16_t> SoundServer::ReadNew()
{
    std::ifstream in(RecordingFile, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    // Rounds down to whole frames of two 16-bit samples: at 1002 bytes it reads up to 1000, and
    // the last 2 wait for the next call. Otherwise left and right could swap.
    const uint64_t size = uint64_t(in.tellg()) / 4 * 4;
    if (size <= Read)
        return {};
    std::vector<int16_t> frames((size - Read) / 2);
    in.seekg(std::streamoff(Read));
    in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(size - Read));
    Read = size;
    return frames;
}

// Samples left over from a call stay in Block and an unfinished cue in Current, so a recording may
// arrive in pieces of any even length. Position runs on as well: a new recording needs a new
// listener for Start to count from its beginning.
std::vector<HeardCue> CueListener::Hear(const std::vector<int16_t>& frames)
{
    std::vector<HeardCue> heard;
    for (size_t i = 0; i < frames.size(); i += 2) {
        Block.push_back(frames[i]);
        Block.push_back(frames[i + 1]);
        if (Block.size() < size_t(BlockFrames) * 2)
            continue;
        double level = 0;
        for (int16_t s : Block)
            level += std::abs(double(s));
        // Both channels are summed but divided by frames, so a mean magnitude of 100 in each
        // reaches SoundLevel.
        level /= BlockFrames;
        const int64_t blockStart = Position;
        Position += BlockFrames;
        if (level >= SoundLevel) {
            if (Current.empty())
                CurrentStart = blockStart;
            Current.insert(Current.end(), Block.begin(), Block.end());
            Quiet = 0;
        } else if (!Current.empty() && ++Quiet >= 2) {
            // One quiet block does not end a cue, and is left out of its samples and duration; the
            // second in a row does. Quiet needs no reset here, as the next sound sets it to 0.
            HeardCue cue;
            cue.Start = double(CurrentStart) / Rate;
            cue.DurationMs = double(Current.size() / 2) * 1000.0 / Rate;
            double left = 0, right = 0, peak = 0;
            std::vector<double> mono;
            for (size_t k = 0; k < Current.size(); k += 2) {
                left += double(Current[k]) * Current[k];
                right += double(Current[k + 1]) * Current[k + 1];
                peak = std::max({peak, std::abs(double(Current[k])), std::abs(double(Current[k + 1]))});
                mono.push_back(double(Current[k]) + Current[k + 1]);
            }
            // Equal energy gives atan2 = pi/4 and a pan of 0; left alone gives 0 and -1, right
            // alone pi/2 and 1.
            cue.Pan = 4 / std::numbers::pi * std::atan2(std::sqrt(right), std::sqrt(left)) - 1;
            cue.Peak = peak / 32767;
            // Crossings are interpolated between samples for a finer pitch: -100 followed by 300
            // crosses at k + 0.25.
            std::vector<double> rising;
            for (size_t k = 0; k + 1 < mono.size(); ++k)
                if (mono[k] <= 0 && mono[k + 1] > 0)
                    rising.push_back(double(k) + mono[k] / (mono[k] - mono[k + 1]));
            // The median period: a sample lost or a gap in the stream moves
            // one period, not the pitch.
            if (rising.size() > 2) {
                std::vector<double> periods;
                for (size_t k = 1; k < rising.size(); ++k)
                    periods.push_back(rising[k] - rising[k - 1]);
                std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2), periods.end());
                // Periods of 100, 137 and 100 frames have the median 100, giving 441 Hz. With
                // fewer than three crossings Hz stays 0.
                cue.Hz = Rate / periods[periods.size() / 2];
            }
            heard.push_back(cue);
            Current.clear();
        }
        Block.clear();
    }
    return heard;
}

} // namespace tivaro::window
