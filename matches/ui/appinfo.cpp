#include "ui/appinfo.h"

#include "ui/resources.h"
#include "ui/texts.h"

#include <QApplication>
#include <QIcon>
#include <QVariant>

namespace matches {

void applyApplicationInfo(QApplication &app)
{
    // The display name stays unset: Qt would append it to every dialog's caption.
    app.setApplicationName(texts::kAppTitle);
    app.setApplicationVersion(texts::kVersion);
    app.setProperty("description", texts::kDescription);
    app.setProperty("comment", texts::kComment);
    QApplication::setWindowIcon(QIcon(resources::kIcon));
}

} // namespace matches
