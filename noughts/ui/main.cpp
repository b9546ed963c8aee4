#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform1.h"

#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QIcon>

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(noughts::texts::kAppTitle);
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(noughts::resources::kIcon)));
    desktop::QtDesktop desktop;
    std::unique_ptr<noughts::TForm1> form1;
    try {
        form1 = std::make_unique<noughts::TForm1>(desktop);
    } catch (const std::exception &error) {
        desktop.showMessage(nullptr, desktop::BoxKind::Error, noughts::texts::kAppTitle,
                            QString::fromUtf8(error.what()));
        return 1;
    }
    form1->show();
    return app.exec();
}
