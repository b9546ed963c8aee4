#include "ui/resources.h"
#include "ui/tform1.h"
#include "ui/tform2.h"

#include "common/clock.h"
#include "common/random.h"
#include "desktop/application.h"
#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    const std::jthread fonts = desktop::readFontConfigurationAhead();
    QApplication app(argc, argv);
    // A version-free class name for the desktop entry; box titles come from texts.h.
    desktop::setUpApplication(app, QStringLiteral("Tavrin"), QStringLiteral("org.vandrel.Tavrin"));
    QIcon icon;
    for (const int size : noughts_demo::kWindowIconSizes)
        icon.addFile(noughts_demo::kWindowIconFolder + QString::number(size) +
                         QStringLiteral(".png"),
                     QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The splash is the main window: hiding it must not end the program, closing it must.
    QApplication::setQuitOnLastWindowClosed(false);

    desktop::QtDesktop desktop;
    noughts_demo::TForm2 form2;
    common::MersenneRandom random;
    noughts_demo::TForm1 form1(desktop, &form2, random, common::counterClock());
    form2.setGameWindow(&form1);
    QObject::connect(&form2, &noughts_demo::TForm2::closed, &app, &QCoreApplication::quit);
    form2.show();
    return app.exec();
}
