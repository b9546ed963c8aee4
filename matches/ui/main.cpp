#include "ui/appinfo.h"
#include "ui/resources.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    matches::applyApplicationInfo(app);
    app.setWindowIcon(QIcon(matches::resources::kIcon));
    desktop::QtDesktop desktop;
    matches::TForm1 window(desktop);
    window.show();
    return app.exec();
}
