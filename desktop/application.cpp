#include "desktop/application.h"

#include "desktop/widgets/keyboard.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <system_error>
#include <sys/socket.h>
#include <unistd.h>

namespace desktop {
namespace {

int g_signalPipe[2] = {-1, -1};
bool g_terminationRequested = false;

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

void closeWindowsOnTerminate(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        if (g_terminationRequested)
            return;
        g_terminationRequested = true;
        QApplication::closeAllWindows();
        // quit() does nothing before the main event loop runs, as when the signal comes while
        // a start-up box runs a loop of its own: so it is asked again from the main loop.
        auto *again = new QTimer(&app);
        QObject::connect(again, &QTimer::timeout, &app, [] {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        });
        again->start(50);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

bool terminationRequested()
{
    return g_terminationRequested;
}

std::jthread readFontConfigurationAhead()
{
    // fontconfig loads its configuration once and thread-safely, for whichever thread asks
    // first; Qt, asking later, finds it loaded.
    try {
        return std::jthread([] { FcInit(); });
    } catch (const std::system_error &) {
        return {}; // no thread to be had: Qt reads it as before
    }
}

bool setUpApplication(QApplication &app, const QString &className, const QString &desktopFileName)
{
    QCoreApplication::setApplicationName(className);
    QGuiApplication::setDesktopFileName(desktopFileName);
    closeWindowsOnTerminate(app);
    widgets::installKeyboardConventions(app);
    auto *translator = new QTranslator(&app);
    const bool loaded = translator->load(QStringLiteral("qtbase_ru"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return loaded;
}

} // namespace desktop
