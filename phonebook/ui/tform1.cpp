#include "ui/tform1.h"

#include <QLabel>

namespace phonebook {

TForm1::TForm1(desktop::Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Dialmir v 4.0"));
    resize(400, 300);
    new QLabel(windowTitle(), this);
}

} // namespace phonebook
