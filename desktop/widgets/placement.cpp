#include "desktop/widgets/placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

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

} // namespace

void placeFrameAt(QWidget *window, QPoint frameTopLeft)
{
    QRect frame = window->frameGeometry();
    frame.moveTopLeft(frameTopLeft);
    moveFrame(window, frame);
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
