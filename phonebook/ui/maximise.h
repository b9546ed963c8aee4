#pragma once

class QWidget;

namespace phonebook {

/// Shows a window maximised, its restored frame centred on the screen. Without a window
/// manager nobody honours "maximised": the window then fills the screen's available area
/// itself, once, shortly after it is shown.
void showMaximisedEverywhere(QWidget *window);

} // namespace phonebook
