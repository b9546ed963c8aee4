#include "desktop/widgets/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace desktop::widgets {
namespace {

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void moveFrame(QWidget *window, QRect frame)
{
    const QRect area = availableArea(window);
    if (area.isValid()) {
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
    // For a window, move() places the frame's corner once the window manager has framed it.
    window->move(frame.topLeft());
}

// Places the window once more when its frame first shows up, then goes.
class FrameWatch final : public QObject {
public:
    static constexpr const char *kName = "desktop-widgets-frame-watch";

    FrameWatch(QWidget *window, QPoint frameTopLeft, std::function<void()> beforeEach)
        : QObject(window->windowHandle()), m_window(window), m_place(frameTopLeft),
          m_beforeEach(std::move(beforeEach))
    {
        setObjectName(QString::fromLatin1(kName));
        window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) &&
            m_window && isFramed(m_window)) {
            if (m_beforeEach)
                m_beforeEach();
            QRect frame = m_window->frameGeometry();
            frame.moveTopLeft(m_place);
            moveFrame(m_window, frame);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPoint m_place;
    std::function<void()> m_beforeEach;
};

} // namespace

bool isFramed(const QWidget *window)
{
    return window->frameGeometry().size() != window->geometry().size();
}

void placeFrameAt(QWidget *window, QPoint frameTopLeft, const std::function<void()> &beforeEach)
{
    if (beforeEach)
        beforeEach();
    QRect frame = window->frameGeometry();
    frame.moveTopLeft(frameTopLeft);
    moveFrame(window, frame);
    if (!isFramed(window) && window->windowHandle()) {
        // A later placement replaces an earlier one still waiting for the frame.
        const QString name = QString::fromLatin1(FrameWatch::kName);
        for (QObject *old : window->windowHandle()->findChildren<QObject *>(name))
            delete old;
        new FrameWatch(window, frameTopLeft, beforeEach);
    }
}

void centreOnScreen(QWidget *window)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(availableArea(window).center());
    moveFrame(window, frame);
}

void centreOnParent(QWidget *window, const QWidget *parent)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(parent->window()->frameGeometry().center());
    moveFrame(window, frame);
}

} // namespace desktop::widgets
