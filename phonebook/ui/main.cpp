#include "ui/texts.h"
#include "ui/maximise.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"
#include "desktop/sound.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(phonebook::texts::kAppTitle);
    desktop::QtDesktop desktop(desktop::playWaveFile);
    phonebook::TForm1 window(desktop);
    phonebook::showMaximisedEverywhere(&window);
    return app.exec();
}
