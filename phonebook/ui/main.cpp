#include "ui/texts.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"
#include "desktop/sound.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(phonebook::texts::kAppTitle);
    desktop::QtDesktop desktop(desktop::playWaveFile);
    phonebook::TForm1 window(desktop);
    // Centred for when it is restored; it opens maximised.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.showMaximized();
    return app.exec();
}
