// Plays a tone through desktop::playWaveFile and tells what the sound service received.
//   soundprobe play <bits> <channels> <rate> <ms>: records the null sink's monitor meanwhile
//     and prints "heard <ms of sound> <Hz>", or "failed <reason>"
//   soundprobe ahead <bits> <channels> <rate> <ms>: the same with the file opened ahead, 300 ms
//     before the play; prints "heard <ms> <Hz> from <ms after the recording began>"
//   soundprobe cut <ms>: starts the tone and ends at once; prints how long the ending took
#include "desktop/sound.h"

#include "artkit.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double kToneHz = 500;
constexpr unsigned kRecordRate = 48000;

// A tone of kToneHz at half of full scale, each channel alike.
artkit::Bytes toneWave(int bits, int channels, int rate, int ms)
{
    artkit::Bytes frames;
    auto put = [&frames](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            frames.push_back(uint8_t(v >> (8 * i)));
    };
    const int count = rate * ms / 1000;
    for (int i = 0; i < count; ++i) {
        const double s = 0.5 * std::sin(2 * std::numbers::pi * kToneHz * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8)
                put(uint32_t(std::lround(128 + 127 * s)), 1);
            else if (bits == 16)
                put(uint32_t(std::lround(32767 * s)), 2);
            else
                put(uint32_t(std::llround(2147483647.0 * s)), 4);
        }
    }
    return artkit::wav(frames, rate, channels, bits);
}

const char *nameOf(desktop::SoundFailure::Reason reason)
{
    using R = desktop::SoundFailure::Reason;
    switch (reason) {
    case R::Missing:
        return "Missing";
    case R::NotRegularFile:
        return "NotRegularFile";
    case R::TooLarge:
        return "TooLarge";
    case R::CannotOpen:
        return "CannotOpen";
    case R::NotWave:
        return "NotWave";
    case R::NoDevice:
        return "NoDevice";
    case R::FormatRefused:
        return "FormatRefused";
    case R::DeviceFailed:
        return "DeviceFailed";
    }
    return "?";
}

// What the null sink played in the given time, as mono 16-bit samples; ready is told once
// the recording runs.
std::vector<short> record(int ms, std::promise<void> &ready)
{
    const pa_sample_spec sample{PA_SAMPLE_S16LE, kRecordRate, 1};
    int error = 0;
    pa_simple *in = pa_simple_new(nullptr, "soundprobe", PA_STREAM_RECORD, "null.monitor", "probe",
                                  &sample, nullptr, nullptr, &error);
    if (!in) {
        std::fprintf(stderr, "soundprobe: cannot record: %d\n", error);
        std::exit(2);
    }
    // Samples reach a new recording some time after it is set up: ready only once they flow.
    std::vector<short> heard(kRecordRate / 10);
    pa_simple_read(in, heard.data(), heard.size() * sizeof(short), &error);
    ready.set_value();
    heard.resize(size_t(kRecordRate) * unsigned(ms) / 1000);
    pa_simple_read(in, heard.data(), heard.size() * sizeof(short), &error);
    pa_simple_free(in);
    return heard;
}

std::chrono::steady_clock::time_point mainEnded;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    auto writeTone = [&](int bits, int channels, int rate, int ms) {
        artkit::save(path.toStdString(), toneWave(bits, channels, rate, ms));
    };

    if (args.size() == 3 && args[1] == QLatin1String("cut")) {
        writeTone(16, 1, 44100, args[2].toInt());
        // Runs after the player's own end of program, which is set up by the first sound.
        std::atexit([] {
            const auto took = std::chrono::steady_clock::now() - mainEnded;
            std::printf(
                "ended %lld ms after main\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        });
        if (const auto failure = desktop::playWaveFile(path)) {
            std::printf("failed %s\n", nameOf(failure->reason));
            return 1;
        }
        std::fflush(stdout);
        mainEnded = std::chrono::steady_clock::now();
        return 0;
    }
    const bool ahead = args.size() == 6 && args[1] == QLatin1String("ahead");
    if (args.size() != 6 || (args[1] != QLatin1String("play") && !ahead)) {
        std::fprintf(stderr, "usage: soundprobe play|ahead <bits> <channels> <rate> <ms> | "
                             "cut <ms>\n");
        return 2;
    }
    const int ms = args[5].toInt();
    writeTone(args[2].toInt(), args[3].toInt(), args[4].toInt(), ms);
    if (ahead)
        desktop::openWaveFileAhead(path);
    std::vector<short> heard;
    std::promise<void> recording;
    std::thread recorder([&] { heard = record(ms + 1800, recording); });
    recording.get_future().wait();
    if (ahead)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (const auto failure = desktop::playWaveFile(path)) {
        recorder.join();
        std::printf("failed %s\n", nameOf(failure->reason));
        return 0;
    }
    recorder.join();

    size_t first = heard.size(), last = 0, rises = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (std::abs(heard[i]) > 2000) {
            first = std::min(first, i);
            last = i;
        }
    }
    for (size_t i = first + 1; i <= last && i < heard.size(); ++i)
        rises += heard[i - 1] < 0 && heard[i] >= 0;
    const double seconds = first < last ? double(last - first) / kRecordRate : 0;
    std::printf("heard %.0f %.0f", seconds * 1000, seconds > 0 ? rises / seconds : 0.0);
    if (ahead)
        std::printf(" from %.0f", first < heard.size() ? first * 1000.0 / kRecordRate : -1.0);
    std::printf("\n");
    return 0;
}
