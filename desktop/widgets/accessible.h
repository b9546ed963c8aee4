#pragma once

class QWidget;

namespace desktop::widgets {

/// Lets a screen reader know a plain QWidget window as a window: Qt reports a QWidget that is
/// no dialog or main window as a mere client area. Call it in the window's constructor,
/// before anything asks for its accessible interface.
void reportAsWindow(QWidget *window);

} // namespace desktop::widgets
