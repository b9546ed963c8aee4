#include "ui/tform2.h"

#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/noughts_demo/icon.ico")));
    desktop::QtDesktop desktop;
    noughts_demo::TForm2 window(desktop);
    window.show();
    return app.exec();
}
