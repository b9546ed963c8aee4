#include "ui/tform2.h"

#include "desktop/desktop.h"
#include "ui/texts.h"

#include <QMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace noughts {

namespace {

void setPixelFont(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace

TForm2::TForm2(desktop::Desktop &desktop, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_desktop(desktop)
{
    setupUi(this);
    setPixelFont(this, 11);
    setPixelFont(Label1, 12);
    setPixelFont(Label2, 11);

    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    Memo1->document()->setDocumentMargin(2);

    // The labels size themselves to their text like the originals, keeping their left edge.
    Label1->setText(texts::kMailPrefix + texts::kMakerMail);
    Label2->setText(texts::kSitePrefix + texts::kMakerSite);
    for (QLabel *label : {Label1, Label2}) {
        label->adjustSize();
        label->installEventFilter(this);
    }

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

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

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left-button release over the label it was pressed on.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (label == Label1)
                Label1Click();
            else if (label == Label2)
                Label2Click();
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace noughts
