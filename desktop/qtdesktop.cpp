#include "desktop/qtdesktop.h"

#include "desktop/wave.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QStyle>
#include <QUrl>

namespace desktop {
namespace {

std::optional<QStyle::StandardPixmap> iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case BoxKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case BoxKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case BoxKind::Plain:
        break;
    }
    return std::nullopt;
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
    // A dialog of our own rather than QMessageBox: QMessageBox wraps every line wider than
    // 500 pixels, while the programs break their texts where they want them.
    QDialog box(parent);
    box.setWindowTitle(title);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                       | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QGridLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(14);
    if (const auto icon = iconOf(kind)) {
        auto *picture = new QLabel(&box);
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        picture->setPixmap(box.style()->standardIcon(*icon, nullptr, &box).pixmap(size));
        picture->setAlignment(Qt::AlignTop);
        layout->addWidget(picture, 0, 0);
    }
    auto *label = new QLabel(&box);
    label->setTextFormat(Qt::PlainText); // texts may hold what the user typed
    label->setWordWrap(false);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 0, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons, 1, 0, 1, 2);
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
    if (!file.exists())
        return QStringLiteral("файл %1 не найден").arg(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("файл %1 не открывается: %2").arg(wavPath, file.errorString());
    QString why;
    std::optional<Wave> wave = parseWave(file.readAll(), &why);
    if (!wave)
        return QStringLiteral("%1 — не звуковой файл WAV (%2)").arg(wavPath, why);

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return QStringLiteral("нет звукового устройства");
    QAudioFormat format;
    format.setSampleRate(wave->sampleRate);
    format.setChannelCount(wave->channels);
    format.setSampleFormat(sampleFormatOf(wave->bitsPerSample));
    if (!device.isFormatSupported(format))
        return QStringLiteral("звуковое устройство не принимает формат файла %1").arg(wavPath);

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
        return QStringLiteral("сбой звукового устройства");
    }
    return std::nullopt;
}

} // namespace desktop
