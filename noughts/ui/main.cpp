#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform1.h"

#include "common/clock.h"
#include "common/random.h"
#include "desktop/application.h"
#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    const std::jthread fonts = desktop::readFontConfigurationAhead();
    QApplication app(argc, argv);
    // The window class and the desktop entry's name; box titles come from texts.h.
    desktop::setUpApplication(app, QStringLiteral("Gridal"), QStringLiteral("org.vandrel.Gridal"));
    QApplication::setWindowIcon(QIcon(noughts::resources::kIcon));
    desktop::QtDesktop desktop;
    common::MersenneRandom random;
    std::unique_ptr<noughts::TForm1> form1;
    try {
        form1 = std::make_unique<noughts::TForm1>(desktop, random, common::systemClock());
    } catch (const std::exception &error) {
        desktop.showMessage(nullptr, desktop::BoxKind::Error, noughts::texts::kAppTitle,
                            QString::fromUtf8(error.what()));
        return 1;
    }
    form1->show();
    form1->placeAsDesigned();
    return app.exec();
}
