#include "desktop/sound.h"

#include "desktop/wave.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {
namespace {

QAudioFormat::SampleFormat sampleFormatOf(int bits)
{
    switch (bits) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    default:
        return QAudioFormat::Int32;
    }
}

using Reason = SoundFailure::Reason;

// O_NONBLOCK so that opening a FIFO returns at once; it is then refused by its type.
std::optional<Reason> readRegularFile(const QString &path, QByteArray &bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Reason::Missing : Reason::CannotOpen;
    struct stat info {};
    std::optional<Reason> failure;
    if (::fstat(fd, &info) != 0)
        failure = Reason::CannotOpen;
    else if (!S_ISREG(info.st_mode))
        failure = Reason::NotRegularFile;
    else if (info.st_size > kMaxSoundFileSize)
        failure = Reason::TooLarge;
    else {
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.truncate(done); // a file cut meanwhile is judged by what was read
    }
    ::close(fd);
    return failure;
}

} // namespace

std::optional<SoundFailure> playWaveFile(const QString &wavPath)
{
    QByteArray bytes;
    if (const std::optional<Reason> failure = readRegularFile(wavPath, bytes))
        return SoundFailure{*failure};
    std::optional<Wave> wave = parseWave(bytes);
    if (!wave)
        return SoundFailure{Reason::NotWave};

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return SoundFailure{Reason::NoDevice};
    QAudioFormat format;
    format.setSampleRate(wave->sampleRate);
    format.setChannelCount(wave->channels);
    format.setSampleFormat(sampleFormatOf(wave->bitsPerSample));
    if (!device.isFormatSupported(format))
        return SoundFailure{Reason::FormatRefused};

    // The sink and its buffer live until the sound has played out.
    auto *sink = new QAudioSink(device, format, QCoreApplication::instance());
    auto *buffer = new QBuffer(sink);
    buffer->setData(wave->samples);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            sink->deleteLater();
    });
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        sink->deleteLater();
        return SoundFailure{Reason::DeviceFailed};
    }
    return std::nullopt;
}

} // namespace desktop
