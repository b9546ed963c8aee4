#include "ui/appinfo.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    matches::applyApplicationInfo(app);
    desktop::QtDesktop desktop;
    matches::TForm1 window(desktop);
    window.show();
    return app.exec();
}
