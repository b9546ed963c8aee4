#include "ui/fitcache.h"
#include "ui/maximise.h"
#include "ui/tform1.h"

#include "desktop/application.h"
#include "desktop/qtdesktop.h"
#include "desktop/sound.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    const std::jthread fonts = desktop::readFontConfigurationAhead();
    QApplication app(argc, argv);
    desktop::setUpApplication(app, QStringLiteral("Dialmir"),
                              QStringLiteral("org.vandrel.Dialmir"));
    phonebook::keepFitsIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                          QStringLiteral("/caption-fits.json"));
    desktop::QtDesktop desktop(desktop::playWaveFile, desktop::openWaveFileAhead);
    // The program ends when the main window closes, and only then: not when a box shown
    // before it, or the confirmation, is the last window to close.
    QApplication::setQuitOnLastWindowClosed(false);
    phonebook::TForm1 window(desktop);
    QObject::connect(&window, &phonebook::TForm1::closed, &app, &QCoreApplication::quit);
    // A session's SIGTERM during a start-up box closes the box; it must not go on to show the
    // window.
    if (desktop::terminationRequested())
        return 0;
    phonebook::showMaximisedEverywhere(&window);
    return app.exec();
}
