#include "ui/tform1.h"

#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::QtDesktop desktop;
    phonebook::TForm1 window(desktop);
    window.show();
    return app.exec();
}
