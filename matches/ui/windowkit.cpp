#include "ui/windowkit.h"

#include "desktop/desktop.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>

namespace matches {

void showPicture(QLabel *label, desktop::Desktop &desktop, const QString &path)
{
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(desktop.loadJpeg(path)));
}

void makeFixedDialog(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(dialog->size());
    dialog->setModal(true);
}

} // namespace matches
