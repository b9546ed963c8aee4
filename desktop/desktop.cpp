#include "desktop/desktop.h"

#include "desktop/jpeg.h"

#include <QFile>

namespace desktop {

QImage Desktop::loadJpeg(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return decodeJpeg(file.readAll(), error);
}

} // namespace desktop
