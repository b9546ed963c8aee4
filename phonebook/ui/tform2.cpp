#include "ui/tform2.h"

#include "ui/tform1.h"
#include "ui_tform2.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>

namespace phonebook {

TForm2::TForm2(TForm1 &form1)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::TForm2>()),
      m_form1(form1)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size());
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click()
{
    close();
    m_form1.close();
}

void TForm2::Button2Click()
{
    close();
    m_form1.returnFromExit();
}

void TForm2::applyColourKey()
{
    // A window shape rather than a translucent background: an X server without a compositor
    // shows "transparent" ARGB pixels as black, but it honours a shape mask.
    clearMask();
    QImage face(size(), QImage::Format_RGB32);
    render(&face);
    const QImage keyed = face.createMaskFromColor(qRgb(255, 0, 0), Qt::MaskInColor);
    setMask(QBitmap::fromImage(keyed));
}

void TForm2::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    applyColourKey();
    QWidget::showEvent(event);
}

} // namespace phonebook
