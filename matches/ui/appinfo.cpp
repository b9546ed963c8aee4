#include "ui/appinfo.h"

#include "ui/resources.h"
#include "ui/texts.h"

#include <QApplication>
#include <QIcon>
#include <QVariant>

namespace matches {

void applyApplicationInfo(QApplication &app)
{
    // The display name stays unset: Qt would append it to every dialog's caption. The
    // application name is the Latin class name (desktop::setUpApplication); the title the
    // windows and boxes show is texts::kAppTitle.
    app.setApplicationVersion(texts::kVersion);
    app.setProperty("description", texts::kDescription);
    app.setProperty("comment", texts::kComment);
    QApplication::setWindowIcon(QIcon(resources::kIcon));
}

} // namespace matches
