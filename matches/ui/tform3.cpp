#include "ui/tform3.h"

#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/windowkit.h"
#include "ui_tform3.h"

#include "desktop/widgets/memo.h"

namespace matches {

TForm3::TForm3(desktop::Desktop &desktop, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm3>())
{
    m_ui->setupUi(this);
    makeFixedDialog(this);
    desktop::widgets::centreLines(m_ui->Memo1);
    m_ui->Memo1->setAccessibleName(texts::kRulesMemoName);
    // Return and Space close the box at once.
    m_ui->Button1->setFocus();
    showPictureWhenShown(this, m_ui->Image1, desktop, resources::kRules);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::Button1Click()
{
    close();
}

} // namespace matches
