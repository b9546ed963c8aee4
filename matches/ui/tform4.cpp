#include "ui/tform4.h"

#include "ui/links.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/windowkit.h"
#include "ui_tform4.h"

#include "desktop/desktop.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/memo.h"

namespace matches {

TForm4::TForm4(desktop::Desktop &desktop, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm4>()), m_desktop(desktop)
{
    m_ui->setupUi(this);
    makeFixedDialog(this);
    desktop::widgets::centreLines(m_ui->Memo1);
    m_ui->Memo1->setAccessibleName(texts::kCreditsMemoName);
    // Return and Space close the box at once.
    m_ui->Button1->setFocus();
    showPictureWhenShown(this, m_ui->Image1, desktop, resources::kAbout);
    m_ui->Label1->setText(links::kMailAddress);
    m_ui->Label2->setText(links::kWebAddress);
    m_ui->Label1->adjustSize();
    m_ui->Label2->adjustSize();
    desktop::widgets::makeLink(m_ui->Label1, [this] { Label1Click(); });
    desktop::widgets::makeLink(m_ui->Label2, [this] { Label2Click(); });
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

TForm4::~TForm4() = default;

void TForm4::Button1Click()
{
    close();
}

void TForm4::Label1Click()
{
    m_desktop.open(this, QStringLiteral("mailto:") + links::kMailAddress);
}

void TForm4::Label2Click()
{
    m_desktop.open(this, links::kWebAddress);
}

} // namespace matches
