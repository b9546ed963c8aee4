#pragma once

#include <QString>

class QDialog;
class QLabel;

namespace desktop {
class Desktop;
}

// Small helpers the program's windows share.
namespace matches {

/// Shows a built-in JPEG in a label, stretched to the label's size.
void showPicture(QLabel *label, desktop::Desktop &desktop, const QString &path);

/// A modal dialog with a fixed border, sized to its form, with only the close box.
void makeFixedDialog(QDialog *dialog);

} // namespace matches
