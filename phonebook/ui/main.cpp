#include "ui/texts.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(phonebook::texts::kAppTitle);
    desktop::QtDesktop desktop;
    phonebook::TForm1 window(desktop);
    window.showMaximized();
    return app.exec();
}
