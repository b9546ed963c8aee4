#include "desktop/qtdesktop.h"

#include "desktop/wave.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QMediaDevices>
#include <QMessageBox>
#include <QUrl>

namespace desktop {
namespace {

QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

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

} // namespace

void QtDesktop::showMessage(QWidget *parent, BoxKind kind, const QString &title,
                            const QString &text)
{
    QMessageBox box(iconOf(kind), title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDesktop::beep()
{
    QApplication::beep();
}

bool QtDesktop::open(QWidget *, const QString &target)
{
    const QUrl url = target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                         ? QUrl(target)
                         : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::optional<QString> QtDesktop::playSound(const QString &wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open %1: %2").arg(wavPath, file.errorString());
    QString why;
    std::optional<Wave> wave = parseWave(file.readAll(), &why);
    if (!wave)
        return QStringLiteral("Cannot play %1: %2").arg(wavPath, why);

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return QStringLiteral("Cannot play %1: no sound device").arg(wavPath);
    QAudioFormat format;
    format.setSampleRate(wave->sampleRate);
    format.setChannelCount(wave->channels);
    format.setSampleFormat(sampleFormatOf(wave->bitsPerSample));
    if (!device.isFormatSupported(format))
        return QStringLiteral("Cannot play %1: the sound device does not take this format")
            .arg(wavPath);

    // The sink and its buffer live until the sound has played out.
    auto *sink = new QAudioSink(device, format, qApp);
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
        return QStringLiteral("Cannot play %1: the sound device failed").arg(wavPath);
    }
    return std::nullopt;
}

} // namespace desktop
