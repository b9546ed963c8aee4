#include "ui/tform2.h"

#include "desktop/widgets/accessible.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui_tform2.h"

#include <QIcon>
#include <QKeyEvent>

namespace plotter {

TForm2::TForm2(QWidget *parent) : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::TForm2>())
{
    substituteFaces(); // before the form asks for its faces
    // Read as a dialog, whose texts a screen reader reads as it appears; the box has no control
    // to take the focus and be read by.
    desktop::widgets::reportAsDialog(this);
    m_ui->setupUi(this);
    useFormFont(*this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(kIconPath));
    setFixedSize(312, 225); // 4680 x 3375 twips

    // The box has the window colour; its labels keep the usual label colours on top of it.
    QPalette box = palette();
    const QColor labelBack = box.color(QPalette::Button);
    const QColor labelText = box.color(QPalette::ButtonText);
    box.setColor(QPalette::Window, box.color(QPalette::Base));
    setPalette(box);
    for (QLabel *label : {m_ui->Label1, m_ui->Label2, m_ui->Label3, m_ui->Label4, m_ui->Label5}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, labelBack);
        colours.setColor(QPalette::WindowText, labelText);
        label->setPalette(colours);
        label->setAutoFillBackground(true);
    }
    QPalette blue = m_ui->Label5->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_ui->Label5->setPalette(blue);

    // Its labels are read from three words on: the maker's name is said as the description.
    setAccessibleDescription(m_ui->Label1->text());

    QFont name = m_ui->Label1->font();
    name.setPointSizeF(15.75);
    m_ui->Label1->setFont(name);
}

TForm2::~TForm2() = default;

void TForm2::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace plotter
