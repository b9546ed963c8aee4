#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform1.h"
#include "ui/tform2.h"

#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The application name, not the display name: Qt appends a display name to every
    // window caption.
    QApplication::setApplicationName(noughts_demo::texts::kApplicationTitle);
    QApplication::setWindowIcon(QIcon(noughts_demo::kIconResource));
    // The splash is the main window: hiding it must not end the program, closing it must.
    QApplication::setQuitOnLastWindowClosed(false);

    desktop::QtDesktop desktop;
    noughts_demo::TForm2 form2;
    noughts_demo::TForm1 form1(desktop, &form2);
    form2.setGameWindow(&form1);
    QObject::connect(&form2, &noughts_demo::TForm2::closed, &app, &QCoreApplication::quit);
    form2.show();
    return app.exec();
}
