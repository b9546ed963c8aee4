#pragma once

#include <QPixmap>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

namespace desktop {
class Desktop;
}

// Small helpers the program's windows share.
namespace matches {

/// Decodes a built-in JPEG at the size it was drawn, which is the size it is shown at.
QPixmap loadPicture(desktop::Desktop &desktop, const QString &path);

/// Shows a picture in a label, stretched to the label's size. Labels given the same pixmap
/// share its one decoded copy.
void showPicture(QLabel *label, const QPixmap &picture);

/// Decodes and shows a label's picture when its window is first shown: a dialog that is never
/// opened holds no decoded background.
void showPictureWhenShown(QWidget *window, QLabel *label, desktop::Desktop &desktop,
                          const QString &path);

/// A modal dialog with a fixed border, sized to its form, with only the close box.
void makeFixedDialog(QDialog *dialog);

} // namespace matches
