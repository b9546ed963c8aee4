#include "ui/tform2.h"

#include "ui/keys.h"
#include "ui/texts.h"
#include "ui_tform2.h"

#include "desktop/widgets/accessible.h"
#include "desktop/widgets/memo.h"
#include "desktop/widgets/placement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>

namespace noughts_demo {

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      m_ui(std::make_unique<Ui::TForm2>())
{
    m_ui->setupUi(this);
    setFixedSize(size());
    // An alert, so that a screen reader reads its text as it shows: the memo's text.
    desktop::widgets::reportAsAlert(this);

    // The system's link colour, whatever the theme.
    QPalette linkPalette = m_ui->Label2->palette();
    linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    m_ui->Label2->setPalette(linkPalette);

    // Captions size their labels, as auto-sized labels do; Label3's teal band keeps the size
    // and place the form gives it.
    for (QLabel *label : {m_ui->Label1, m_ui->Label2})
        label->adjustSize();

    m_ui->Memo1->document()->setDocumentMargin(1);
    desktop::widgets::centreLines(m_ui->Memo1);
    m_ui->Memo1->setAccessibleName(texts::kSplashMemoName);
    setAccessibleDescription(m_ui->Memo1->toPlainText().trimmed());
    // Keys belong to the splash, which gives way at any key; the memo stays editable once
    // clicked into.
    m_ui->Memo1->setFocusPolicy(Qt::ClickFocus);
    setFocusPolicy(Qt::StrongFocus);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);

    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    Timer1->start();
}

void TForm2::Timer1Timer()
{
    hide();
    if (m_gameWindow)
        m_gameWindow->show();
    Timer1->stop();
}

void TForm2::FormClick()
{
    hide();
    Timer1->stop();
    if (m_gameWindow)
        m_gameWindow->show();
}

void TForm2::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    QWidget::setVisible(visible);
    // Centred once shown, so that the frame, not the client area, is in the middle.
    if (showing)
        desktop::widgets::centreOnScreen(this);
}

// Any key gives way as a click does, Escape included; keys the memo takes when it has been
// clicked into stay its own. A modifier alone does not: Alt+F4 must close the splash, not
// the splash's successor.
void TForm2::keyPressEvent(QKeyEvent *event)
{
    if (isModifierKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    FormClick();
}

// A click counts only on the window's own surface: labels and the memo are not it.
void TForm2::mousePressEvent(QMouseEvent *event)
{
    m_pressedOnSurface =
        event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr;
    QWidget::mousePressEvent(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool click = m_pressedOnSurface && event->button() == Qt::LeftButton &&
                       rect().contains(at) && childAt(at) == nullptr;
    m_pressedOnSurface = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        FormClick();
}

void TForm2::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    event->accept();
    emit closed();
}

} // namespace noughts_demo
