#include "ui/tform2.h"

#include <QLabel>

namespace noughts_demo {

TForm2::TForm2(desktop::Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Приветствие"));
    resize(400, 300);
    new QLabel(windowTitle(), this);
}

} // namespace noughts_demo
