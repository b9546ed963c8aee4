#include "ui/maximise.h"
#include "ui/tform1.h"

#include "desktop/application.h"
#include "desktop/qtdesktop.h"
#include "desktop/sound.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Dialmir's start-up boxes run before the event loop, where QCoreApplication::quit() does
// nothing: a session's SIGTERM then would close the box and leave the program running. The
// signal is noted here as well, beside the handler the desktop layer installed, which still
// runs.
int g_termPipe[2] = {-1, -1};
struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

void noteSignal(int signal)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_termPipe[0], &byte, 1);
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] == signal && g_previous[i].sa_handler != SIG_DFL &&
            g_previous[i].sa_handler != SIG_IGN)
            g_previous[i].sa_handler(signal);
    }
}

bool watchTermination(QApplication &app, bool &requested)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_termPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&requested] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_termPipe[1], &byte, 1);
        requested = true;
        QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::setUpApplication(app, QStringLiteral("Dialmir"),
                              QStringLiteral("org.vandrel.Dialmir"));
    bool terminated = false;
    watchTermination(app, terminated);
    desktop::QtDesktop desktop(desktop::playWaveFile);
    // The program ends when the main window closes, and only then: not when a box shown
    // before it, or the confirmation, is the last window to close.
    QApplication::setQuitOnLastWindowClosed(false);
    phonebook::TForm1 window(desktop);
    QObject::connect(&window, &phonebook::TForm1::closed, &app, &QCoreApplication::quit);
    if (terminated)
        return 0;
    phonebook::showMaximisedEverywhere(&window);
    return app.exec();
}
