#include "ui/tform2.h"

#include "desktop/desktop.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/memo.h"
#include "ui/fitfont.h"
#include "ui/texts.h"
#include "ui_tform2.h"

namespace noughts {

TForm2::TForm2(desktop::Desktop &desktop, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<Ui::TForm2>()), m_desktop(desktop)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setPixelFont(this, 11);

    desktop::widgets::centreLines(m_ui->Memo1);
    m_ui->Memo1->document()->setDocumentMargin(2);
    m_ui->Memo1->setAccessibleName(texts::kAboutMemoName);

    // The labels keep their designed boxes; the face and size are chosen to fit them.
    m_ui->Label1->setText(texts::kMailPrefix + texts::kMakerMail);
    m_ui->Label2->setText(texts::kSitePrefix + texts::kMakerSite);
    fitLabelFont(m_ui->Label1, 12);
    fitLabelFont(m_ui->Label2, 11);
    desktop::widgets::makeLink(m_ui->Label1, [this] { Label1Click(); });
    desktop::widgets::makeLink(m_ui->Label2, [this] { Label2Click(); });

    // Return closes the box from wherever the focus is but a link, Escape closes it too.
    m_ui->Button1->setDefault(true);
    m_ui->Button1->setFocus();
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click()
{
    accept();
}

void TForm2::Label1Click()
{
    m_desktop.open(this, texts::kMailLink);
}

void TForm2::Label2Click()
{
    m_desktop.open(this, texts::kSiteLink);
}

} // namespace noughts
