#pragma once

class QWidget;

namespace desktop::widgets {

/// Lets a screen reader know a plain QWidget window as a window: Qt reports a QWidget that is
/// no dialog or main window as a mere client area. Call it in the window's constructor,
/// before anything asks for its accessible interface.
void reportAsWindow(QWidget *window);

/// Lets a screen reader know a plain QWidget window as a dialog: it then reads the window's
/// texts when it appears, where a plain window is read by its title alone. Call it in the
/// window's constructor, before anything asks for its accessible interface.
void reportAsDialog(QWidget *window);

/// Lets a screen reader know a dialog as an alert, a message box: it then reads the box's
/// text when the box appears, whatever its length, where a plain dialog's labels are read
/// only from three words on. Call it before anything asks for its accessible interface.
void reportAsAlert(QWidget *window);

} // namespace desktop::widgets
