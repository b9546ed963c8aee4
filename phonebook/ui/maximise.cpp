#include "ui/maximise.h"

#include "desktop/widgets/placement.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace phonebook {

void showMaximisedEverywhere(QWidget *window)
{
    // Restored, the window has its designed size, or the screen's where that is smaller (a
    // large scale); its page area then scrolls. Room is left for a frame.
    if (const QScreen *screen = window->screen()) {
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        window->resize(window->sizeHint().boundedTo(room).expandedTo(QSize(200, 150)));
    }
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
