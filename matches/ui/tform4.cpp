#include "ui/tform4.h"

#include "ui/links.h"
#include "ui/resources.h"
#include "ui/windowkit.h"
#include "ui_tform4.h"

#include "desktop/desktop.h"

#include <QMouseEvent>

namespace matches {

TForm4::TForm4(desktop::Desktop &desktop, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm4>()), m_desktop(desktop)
{
    m_ui->setupUi(this);
    makeFixedDialog(this);
    centreLines(m_ui->Memo1);
    showPicture(m_ui->Image1, desktop, resources::kAbout);
    m_ui->Label1->setText(links::kMailAddress);
    m_ui->Label2->setText(links::kWebAddress);
    for (QLabel *link : {m_ui->Label1, m_ui->Label2}) {
        link->adjustSize();
        link->installEventFilter(this);
    }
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

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left-button release over the label that was pressed.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (watched == m_ui->Label1)
                Label1Click();
            else if (watched == m_ui->Label2)
                Label2Click();
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace matches
