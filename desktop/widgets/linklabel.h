#pragma once

#include <functional>

class QLabel;

namespace desktop::widgets {

/// Makes a label a link: a left-button release over the label it was pressed on calls
/// onClick, and so do Space and Enter when it has the focus, which Tab gives it; reached by
/// the keyboard it draws a focus mark round its text. It shows the pointing hand and, unless
/// it has one, takes its text as its accessible name. A screen reader knows it as a link
/// with a press action.
void makeLink(QLabel *label, std::function<void()> onClick);

} // namespace desktop::widgets
