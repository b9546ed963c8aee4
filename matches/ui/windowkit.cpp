#include "ui/windowkit.h"

#include "desktop/desktop.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>

namespace matches {
namespace {

class PictureOnFirstShow final : public QObject {
public:
    PictureOnFirstShow(QWidget *window, QLabel *label, desktop::Desktop &desktop, QString path)
        : QObject(window), m_label(label), m_desktop(desktop), m_path(std::move(path))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Once only, also when the window is shown again before this object is deleted.
            watched->removeEventFilter(this);
            showPicture(m_label, loadPicture(m_desktop, m_path));
            deleteLater();
        }
        return false;
    }

private:
    QLabel *m_label;
    desktop::Desktop &m_desktop;
    QString m_path;
};

} // namespace

QPixmap loadPicture(desktop::Desktop &desktop, const QString &path)
{
    return QPixmap::fromImage(desktop.loadJpeg(path));
}

void showPicture(QLabel *label, const QPixmap &picture)
{
    label->setScaledContents(true);
    label->setPixmap(picture);
}

void showPictureWhenShown(QWidget *window, QLabel *label, desktop::Desktop &desktop,
                          const QString &path)
{
    label->setScaledContents(true);
    new PictureOnFirstShow(window, label, desktop, path);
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
