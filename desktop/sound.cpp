#include "desktop/sound.h"

#include "desktop/plainfile.h"
#include "desktop/wave.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <pulse/timeval.h>

#include <dlfcn.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <type_traits>
#include <thread>
#include <variant>
#include <vector>

namespace desktop {
namespace {

using Reason = SoundFailure::Reason;

Reason reasonOf(PlainFileFailure failure)
{
    switch (failure) {
    case PlainFileFailure::Missing:
        return Reason::Missing;
    case PlainFileFailure::CannotOpen:
        return Reason::CannotOpen;
    case PlainFileFailure::NotRegularFile:
        return Reason::NotRegularFile;
    case PlainFileFailure::TooLarge:
        return Reason::TooLarge;
    }
    return Reason::CannotOpen;
}

// PulseAudio's client is loaded when the first sound is opened, not with the program: it
// brings thirteen more libraries (the codecs of libsndfile among them), which cost about
// 2 ms of every start before main. Never unloaded, as playing sounds use it until exit.
struct Pulse {
    decltype(&pa_simple_new) simpleNew = nullptr;
    decltype(&pa_simple_write) simpleWrite = nullptr;
    decltype(&pa_simple_drain) simpleDrain = nullptr;
    decltype(&pa_simple_free) simpleFree = nullptr;
    decltype(&pa_sample_spec_valid) sampleSpecValid = nullptr;
    decltype(&pa_frame_size) frameSize = nullptr;
    decltype(&pa_usec_to_bytes) usecToBytes = nullptr;
};

// Null where the library or one of its functions is missing.
const Pulse *pulse()
{
    static const std::optional<Pulse> loaded = []() -> std::optional<Pulse> {
        void *library = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Pulse found;
        bool complete = true;
        const auto bind = [library, &complete](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(library, name));
            complete = complete && function;
        };
        bind(found.simpleNew, "pa_simple_new");
        bind(found.simpleWrite, "pa_simple_write");
        bind(found.simpleDrain, "pa_simple_drain");
        bind(found.simpleFree, "pa_simple_free");
        bind(found.sampleSpecValid, "pa_sample_spec_valid");
        bind(found.frameSize, "pa_frame_size");
        bind(found.usecToBytes, "pa_usec_to_bytes");
        if (!complete)
            return std::nullopt;
        return found;
    }();
    return loaded ? &*loaded : nullptr;
}

struct FreeStream {
    void operator()(pa_simple *stream) const { pulse()->simpleFree(stream); }
};
using Stream = std::unique_ptr<pa_simple, FreeStream>;

pa_sample_format_t sampleFormatOf(int bits)
{
    switch (bits) {
    case 8:
        return PA_SAMPLE_U8;
    case 16:
        return PA_SAMPLE_S16LE;
    default:
        return PA_SAMPLE_S32LE;
    }
}

Reason reasonOf(int paError)
{
    switch (paError) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_NOENTITY:
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
    case PA_ERR_TIMEOUT:
    case PA_ERR_VERSION:
        return Reason::NoDevice;
    case PA_ERR_INVALID:
    case PA_ERR_NOTSUPPORTED:
        return Reason::FormatRefused;
    default:
        return Reason::DeviceFailed;
    }
}

// The server's buffer is kept short and the samples go in small pieces, so that a program
// ending mid-sound waits for at most a fifth of a second.
constexpr int kBufferMs = 200;
constexpr int kPieceMs = 50;

// The sounds still playing out; at exit each is cut short and its thread joined, so that no
// thread outlives the program's statics.
class Playbacks {
public:
    ~Playbacks()
    {
        const std::lock_guard lock(m_mutex);
        m_threads.clear(); // jthread asks each to stop, then joins it
    }

    void add(pa_simple *stream, QByteArray samples, size_t piece)
    {
        const std::lock_guard lock(m_mutex);
        m_threads.emplace_back([=, samples = std::move(samples)](const std::stop_token &stop) {
            playOut(stop, stream, samples, piece);
        });
    }

private:
    static void playOut(const std::stop_token &stop, pa_simple *stream, const QByteArray &samples,
                        size_t piece)
    {
        int error = 0;
        bool failed = false;
        for (qsizetype at = 0; at < samples.size() && !failed && !stop.stop_requested();) {
            const size_t length = std::min(piece, size_t(samples.size() - at));
            failed = pulse()->simpleWrite(stream, samples.constData() + at, length, &error) < 0;
            at += qsizetype(length);
        }
        if (!failed && !stop.stop_requested())
            pulse()->simpleDrain(stream, &error);
        pulse()->simpleFree(stream);
    }

    std::mutex m_mutex;
    std::vector<std::jthread> m_threads; // one per sound; a finished one joins at once
};

Playbacks &playbacks()
{
    static Playbacks all;
    return all;
}

// A stream opened for a file's samples, none of them written yet, so that nothing sounds.
struct OpenStream {
    Stream stream;
    QByteArray samples;
    size_t piece = 0;
};
using Opened = std::variant<SoundFailure, OpenStream>;

Opened openWave(const QString &wavPath, const QByteArray &client)
{
    QByteArray bytes;
    if (const auto failure = readPlainFile(wavPath, kMaxSoundFileSize, bytes))
        return SoundFailure{reasonOf(*failure)};
    std::optional<Wave> wave = parseWave(bytes);
    if (!wave)
        return SoundFailure{Reason::NotWave};

    const Pulse *const pa = pulse();
    if (!pa)
        return SoundFailure{Reason::NoDevice};
    if (wave->channels > int(PA_CHANNELS_MAX))
        return SoundFailure{Reason::FormatRefused};
    pa_sample_spec sample{};
    sample.format = sampleFormatOf(wave->bitsPerSample);
    sample.rate = uint32_t(wave->sampleRate);
    sample.channels = uint8_t(wave->channels);
    if (!pa->sampleSpecValid(&sample))
        return SoundFailure{Reason::FormatRefused};
    const size_t frame = pa->frameSize(&sample);
    wave->samples.truncate(wave->samples.size() / qsizetype(frame) * qsizetype(frame));

    pa_buffer_attr buffer{};
    buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = uint32_t(-1);
    buffer.tlength = uint32_t(pa->usecToBytes(pa_usec_t(kBufferMs) * PA_USEC_PER_MSEC, &sample));
    OpenStream open;
    open.piece = std::max(frame, pa->usecToBytes(pa_usec_t(kPieceMs) * PA_USEC_PER_MSEC, &sample));
    const QByteArray name = QFileInfo(wavPath).fileName().toUtf8();
    int error = 0;
    open.stream.reset(pa->simpleNew(nullptr, client.isEmpty() ? nullptr : client.constData(),
                                    PA_STREAM_PLAYBACK, nullptr, name.constData(), &sample, nullptr,
                                    &buffer, &error));
    if (!open.stream)
        return SoundFailure{reasonOf(error)};
    open.samples = std::move(wave->samples);
    return open;
}

// The one file opened ahead, until played or replaced; at exit its stream is closed unplayed.
class Ahead {
public:
    ~Ahead() { discard(); }

    void open(const QString &wavPath)
    {
        const QByteArray client = QCoreApplication::applicationName().toUtf8();
        std::future<Opened> opening;
        try {
            opening = std::async(std::launch::async,
                                 [wavPath, client] { return openWave(wavPath, client); });
        } catch (const std::system_error &) {
            return; // no thread to be had: the play opens the file itself
        }
        discard(); // one opened before and never played
        const std::lock_guard lock(m_mutex);
        m_path = wavPath;
        m_opening = std::move(opening);
    }

    // What was opened ahead for the path, once it is; nothing if none was.
    std::optional<Opened> take(const QString &wavPath)
    {
        std::future<Opened> opening;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_opening.valid() || m_path != wavPath)
                return std::nullopt;
            opening = std::move(m_opening);
        }
        return opening.get();
    }

private:
    void discard()
    {
        std::future<Opened> opening;
        {
            const std::lock_guard lock(m_mutex);
            opening = std::move(m_opening);
        }
        if (opening.valid())
            opening.get(); // its stream, if any, closes unwritten
    }

    std::mutex m_mutex;
    QString m_path;
    std::future<Opened> m_opening;
};

Ahead &ahead()
{
    static Ahead opened;
    return opened;
}

} // namespace

void openWaveFileAhead(const QString &wavPath)
{
    ahead().open(wavPath);
}

std::optional<SoundFailure> playWaveFile(const QString &wavPath)
{
    std::optional<Opened> opened = ahead().take(wavPath);
    if (!opened)
        opened = openWave(wavPath, QCoreApplication::applicationName().toUtf8());
    if (const auto *failure = std::get_if<SoundFailure>(&*opened))
        return *failure;
    OpenStream &open = std::get<OpenStream>(*opened);
    // The first piece is written here, so that a device refusing to play is told now.
    int error = 0;
    const size_t first = std::min(open.piece, size_t(open.samples.size()));
    if (first > 0 &&
        pulse()->simpleWrite(open.stream.get(), open.samples.constData(), first, &error) < 0)
        return SoundFailure{Reason::DeviceFailed};
    playbacks().add(open.stream.release(), open.samples.sliced(qsizetype(first)), open.piece);
    return std::nullopt;
}

} // namespace desktop
