#include "desktop/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace desktop {

bool setUpApplication(QApplication &app, const QString &className, const QString &desktopFileName)
{
    QCoreApplication::setApplicationName(className);
    QGuiApplication::setDesktopFileName(desktopFileName);
    auto *translator = new QTranslator(&app);
    const bool loaded = translator->load(QStringLiteral("qtbase_ru"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return loaded;
}

} // namespace desktop
