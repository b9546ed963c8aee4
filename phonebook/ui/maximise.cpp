#include "ui/maximise.h"

#include "desktop/widgets/placement.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace phonebook {

void showMaximisedEverywhere(QWidget *window)
{
    desktop::widgets::centreOnScreen(window);
    window->showMaximized();
    // A window manager maximises within a few event-loop turns; after half a second the
    // window is taken to stand alone.
    QTimer::singleShot(500, window, [window] {
        if (!window->isMaximized() || !window->screen())
            return;
        const QRect available = window->screen()->availableGeometry();
        if (window->frameGeometry().size() != available.size())
            window->setGeometry(available);
    });
}

} // namespace phonebook
