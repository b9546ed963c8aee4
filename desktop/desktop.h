#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace desktop {

/// The kinds of modal message box the programs show; each has one OK button.
enum class BoxKind { Information, Warning, Error, Plain };

/// Why a sound could not start. The program turns the reason into its own words.
struct SoundFailure {
    enum class Reason {
        Missing,        // no such file
        NotRegularFile, // a folder, FIFO, device ...: never opened, so it cannot block
        TooLarge,       // larger than a start-up sound can sensibly be
        CannotOpen,     // exists but cannot be read
        NotWave,        // not uncompressed PCM in RIFF/WAVE
        NoDevice,       // no sound output, or sound not built into this program
        FormatRefused,  // the device does not take the file's format
        DeviceFailed,   // the device failed when asked to play
    };
    Reason reason;

    bool operator==(const SoundFailure &) const = default;
};

/// The platform services the programs call on, behind one interface so that windows take
/// the real one in the program and a recording fake in tests.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// A modal box with a title, a text and one OK button; returns when it is dismissed.
    virtual void showMessage(QWidget *parent, BoxKind kind, const QString &title,
                             const QString &text) = 0;

    /// The system beep.
    virtual void beep() = 0;

    /// The shell's "open" verb for a "mailto:" link or a web address. The programs do not
    /// look at the answer; it is returned for tests and diagnostics.
    virtual bool open(QWidget *owner, const QString &target) = 0;

    /// Starts playing one wave file once in the background, or says why it cannot.
    virtual std::optional<SoundFailure> playSound(const QString &wavPath) = 0;

    /// Lets the platform open the wave file that a playSound soon after will play, while the
    /// program does other work. Whether or not it does, playSound answers alike.
    virtual void openSoundAhead(const QString &wavPath) { (void)wavPath; }

    /// Decodes a JPEG file (a path or a ":/" resource) with libjpeg. On failure returns a
    /// null image and, when asked, the decoder's reason. Defined in the library desktop_jpeg,
    /// so that only programs that show JPEG pictures link libjpeg.
    QImage loadJpeg(const QString &path, QString *error = nullptr);
};

} // namespace desktop
