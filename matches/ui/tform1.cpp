#include "ui/tform1.h"

#include <QLabel>

namespace matches {

TForm1::TForm1(desktop::Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Тарвичи"));
    resize(400, 300);
    new QLabel(windowTitle(), this);
}

} // namespace matches
