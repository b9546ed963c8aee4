#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace desktop::widgets {

/// Moves a window so that its frame's top-left corner lands at frameTopLeft, kept
/// within its screen's available area. Until the window manager has framed the window Qt
/// knows only the client area, so the window is placed now and, once the frame is there,
/// once more (for a window not shown yet: once shown and framed); without a window manager
/// there is no frame and the first placement stands.
/// beforeEach runs before each placement, for a window that sizes itself to the room the
/// frame leaves it.
void placeFrameAt(QWidget *window, QPoint frameTopLeft,
                  const std::function<void()> &beforeEach = {});

/// Whether the window manager has put a frame around the window yet.
bool isFramed(const QWidget *window);

/// Places a window's frame in the middle of its screen's available area; like placeFrameAt,
/// once more when the frame shows up, so that the frame, not the client area, is centred.
/// beforeEach runs before each placement, as for placeFrameAt.
void centreOnScreen(QWidget *window, const std::function<void()> &beforeEach = {});

/// Places a window's frame in the middle of another window's frame, within the screen, also
/// once the frame shows up.
void centreOnParent(QWidget *window, const QWidget *parent);

} // namespace desktop::widgets
