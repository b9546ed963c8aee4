#pragma once

class QApplication;

namespace desktop::widgets {

/// What desktop users expect of the keyboard in every window of the program:
/// - Return and keypad Enter press the focused push button, as Space does. Buttons of a dialog
///   already do it themselves (auto-default). A held key's repeats press no button, in a
///   dialog or out of one: a Return that moved the focus onto a button, or opened a box, does
///   not go on to press it.
/// - F10 opens the window's menu bar for the keyboard, as a lone Alt does, and closes it again.
void installKeyboardConventions(QApplication &app);

} // namespace desktop::widgets
