#pragma once

#include <QPoint>

class QWidget;

namespace desktop::widgets {

/// Moves a shown window so that its frame's top-left corner lands at frameTopLeft, kept
/// within its screen's available area. Before a window is shown Qt places the client area,
/// not the frame; without a window manager there is no frame and the two are the same.
void placeFrameAt(QWidget *window, QPoint frameTopLeft);

/// Places a window's frame in the middle of its screen's available area.
void centreOnScreen(QWidget *window);

/// Places a window's frame in the middle of another window's frame, within the screen.
void centreOnParent(QWidget *window, const QWidget *parent);

} // namespace desktop::widgets
