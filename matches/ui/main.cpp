#include "ui/appinfo.h"
#include "ui/tform1.h"

#include "common/clock.h"
#include "common/random.h"
#include "desktop/application.h"
#include "desktop/qtdesktop.h"
#include "desktop/widgets/placement.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::setUpApplication(app, matches::kClassName, matches::kDesktopId);
    matches::applyApplicationInfo(app);
    desktop::QtDesktop desktop;
    common::MersenneRandom random;
    matches::TForm1 window(desktop, random, common::systemClock());
    window.show();
    // Again once shown: a window manager's frame is known only now, and the frame is what
    // belongs in the middle of the screen.
    desktop::widgets::centreOnScreen(&window);
    return app.exec();
}
