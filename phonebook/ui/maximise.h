#pragma once

class QSize;
class QWidget;

namespace phonebook {

/// Shows a window maximised, its restored frame centred on the screen. Without a window
/// manager nobody honours "maximised": the window then fills the screen's available area
/// itself.
void showMaximisedEverywhere(QWidget *window);

/// The window's size when it is not maximised: its designed size, or the screen's where that
/// is smaller (a large scale), room left for a frame.
QSize restoredSize(const QWidget *window);

/// Whether a window manager runs on this X display, as it announces itself: a window named by
/// the root window's _NET_SUPPORTING_WM_CHECK that names itself the same way. False off X11.
bool windowManagerRuns();

} // namespace phonebook
