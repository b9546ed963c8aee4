#include "ui/resources.h"
#include "ui/tform1.h"

#include "desktop/application.h"
#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    const std::jthread fonts = desktop::readFontConfigurationAhead();
    QApplication app(argc, argv);
    // The locale stays the user's: the coefficients and the numbers written follow its
    // decimal separator.
    desktop::setUpApplication(app, QStringLiteral("Curvina"),
                              QStringLiteral("org.vandrel.Curvina"));
    app.setWindowIcon(QIcon(plotter::kIconPath));
    desktop::QtDesktop desktop;
    plotter::TForm1 Form1(desktop);
    Form1.showAtStart();
    // Ends when no window is left: closing the main window leaves an open developer box.
    return app.exec();
}
