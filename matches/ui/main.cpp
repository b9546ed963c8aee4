#include "ui/appinfo.h"
#include "ui/tform1.h"

#include "desktop/application.h"
#include "desktop/qtdesktop.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::setUpApplication(app, matches::kClassName, matches::kDesktopId);
    matches::applyApplicationInfo(app);
    desktop::QtDesktop desktop;
    matches::TForm1 window(desktop);
    window.show();
    return app.exec();
}
