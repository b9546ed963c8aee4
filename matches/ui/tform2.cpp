#include "ui/tform2.h"

#include "ui/resources.h"
#include "ui/tform1.h"
#include "ui/windowkit.h"
#include "ui_tform2.h"

namespace matches {

TForm2::TForm2(TForm1 &main, desktop::Desktop &desktop)
    : QDialog(&main), m_ui(std::make_unique<Ui::TForm2>()), m_main(main)
{
    m_ui->setupUi(this);
    makeFixedDialog(this);
    showPictureWhenShown(this, m_ui->Image1, desktop, resources::kSettings);
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->RadioButton1), static_cast<QWidget *>(m_ui->RadioButton2),
          static_cast<QWidget *>(m_ui->pipi)})
        w->adjustSize();
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    FormCreate();
}

TForm2::~TForm2() = default;

QCheckBox *TForm2::pipi() const
{
    return m_ui->pipi;
}

void TForm2::applySettings()
{
    if (m_ui->RadioButton1->isChecked())
        m_main.SetMode(kModeComputer);
    if (m_ui->RadioButton2->isChecked())
        m_main.SetMode(kModeTwoPeople);
    if (m_ui->pipi->isChecked())
        m_main.SetLastMover(kPlayer1);
    if (!m_ui->pipi->isChecked())
        m_main.SetLastMover(kPlayer2);
}

void TForm2::FormCreate()
{
    applySettings();
}

void TForm2::Button1Click()
{
    applySettings();
    close();
}

void TForm2::FormClose()
{
    applySettings();
}

void TForm2::done(int result)
{
    // Ok, the close box and Escape all end here.
    FormClose();
    QDialog::done(result);
}

} // namespace matches
