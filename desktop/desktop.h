#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace desktop {

/// The kinds of modal message box the programs show; each has one OK button.
enum class BoxKind { Information, Warning, Error, Plain };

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

    /// Starts playing one wave file once in the background. When it cannot start (no file,
    /// not a wave file, no sound device) returns the reason, in Russian, as a clause that
    /// reads on after "...: " in the program's own message.
    virtual std::optional<QString> playSound(const QString &wavPath) = 0;

    /// Decodes a JPEG file (a path or a ":/" resource) with libjpeg. On failure returns a
    /// null image and, when asked, the reason.
    virtual QImage loadJpeg(const QString &path, QString *error = nullptr);
};

} // namespace desktop
