#include "ui/appinfo.h"
#include "ui/tform1.h"

#include "common/clock.h"
#include "common/random.h"
#include "desktop/application.h"
#include "desktop/qtdesktop.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const std::jthread fonts = desktop::readFontConfigurationAhead();
    QApplication app(argc, argv);
    desktop::setUpApplication(app, matches::kClassName, matches::kDesktopId);
    matches::applyApplicationInfo(app);
    desktop::QtDesktop desktop;
    common::MersenneRandom random;
    matches::TForm1 window(desktop, random, common::systemClock());
    window.show(); // centred by its frame once the window manager has framed it
    return app.exec();
}
