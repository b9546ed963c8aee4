#pragma once

class QLabel;
class QWidget;

namespace noughts {

void setPixelFont(QWidget *widget, int pixels);

/// The boxes and font heights of the design were measured with other faces. Keeps the label's
/// box and gives it the largest pixel size, up to the designed one, at which its text,
/// descenders included, fits the box: in the label's face, else in a narrower one.
void fitLabelFont(QLabel *label, int designedPixels);

} // namespace noughts
