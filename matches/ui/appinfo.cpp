#include "ui/appinfo.h"

#include "ui/texts.h"

#include <QCoreApplication>
#include <QVariant>

namespace matches {

void applyApplicationInfo(QCoreApplication &app)
{
    // The display name stays unset: Qt would append it to every dialog's caption.
    app.setApplicationName(texts::kAppTitle);
    app.setApplicationVersion(texts::kVersion);
    app.setProperty("description", texts::kDescription);
    app.setProperty("comment", texts::kComment);
}

} // namespace matches
