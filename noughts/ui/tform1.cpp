#include "ui/tform1.h"

#include <QLabel>

namespace noughts {

TForm1::TForm1(desktop::Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Гридаль v1.6"));
    resize(400, 300);
    new QLabel(windowTitle(), this);
}

} // namespace noughts
