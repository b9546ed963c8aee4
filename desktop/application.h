#pragma once

#include <QString>

#include <thread>

class QApplication;

namespace desktop {

/// fontconfig's configuration read on a thread of its own, started before the QApplication is
/// made: Qt reads it, in the window's thread, when the first font is asked for, and it takes
/// about as long as Qt's own start, which it thus overlaps. The thread joins when the returned
/// object goes.
[[nodiscard]] std::jthread readFontConfigurationAhead();

/// What every program does first: names itself to the desktop and speaks Russian in the parts
/// Qt draws itself.
///
/// className becomes the application name, which Qt gives the X11 window class: a Latin,
/// version-free name equal to the desktop entry's StartupWMClass. desktopFileName is the
/// entry's name without ".desktop"; Wayland matches windows to the entry by it. Qt's own
/// Russian translation is loaded whatever the user's language, since the programs speak only
/// Russian; the locale itself is left alone. A session's SIGTERM, SIGHUP or SIGINT closes the
/// windows as their close buttons would and ends the program normally, instead of killing it
/// in the middle of its work. Returns whether the translation was found.
bool setUpApplication(QApplication &app, const QString &className, const QString &desktopFileName);

/// Whether a SIGTERM, SIGHUP or SIGINT has come, for a program that does work of its own
/// (a start-up box, say) before its event loop runs and should not go on to it then.
bool terminationRequested();

} // namespace desktop
