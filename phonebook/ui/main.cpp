#include "ui/maximise.h"
#include "ui/tform1.h"

#include "desktop/application.h"
#include "desktop/qtdesktop.h"
#include "desktop/sound.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::setUpApplication(app, QStringLiteral("Dialmir"),
                              QStringLiteral("org.vandrel.Dialmir"));
    desktop::QtDesktop desktop(desktop::playWaveFile);
    phonebook::TForm1 window(desktop);
    phonebook::showMaximisedEverywhere(&window);
    return app.exec();
}
