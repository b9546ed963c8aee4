#include "ui/tform1.h"

#include "ui/resources.h"
#include "ui/texts.h"
#include "ui_tform1.h"

#include "desktop/desktop.h"

#include <QCloseEvent>
#include <QDir>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>

namespace noughts_demo {
namespace {

QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, QWidget *splash, RandomSource random, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop), m_splash(splash),
      m_game(*this, std::move(random))
{
    ui->setupUi(this);
    move(294, 116);

    m_cellButtons = {ui->SpeedButton1, ui->SpeedButton3, ui->SpeedButton2,
                     ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton6,
                     ui->SpeedButton7, ui->SpeedButton8, ui->SpeedButton9};
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(ui->SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(ui->SpeedButton4, &QAbstractButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(ui->SpeedButton5, &QAbstractButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ui->SpeedButton6, &QAbstractButton::clicked, this, &TForm1::SpeedButton6Click);
    connect(ui->SpeedButton7, &QAbstractButton::clicked, this, &TForm1::SpeedButton7Click);
    connect(ui->SpeedButton8, &QAbstractButton::clicked, this, &TForm1::SpeedButton8Click);
    connect(ui->SpeedButton9, &QAbstractButton::clicked, this, &TForm1::SpeedButton9Click);
    connect(ui->Button1, &QAbstractButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QAbstractButton::clicked, this, &TForm1::Button2Click);
    ui->Label1->installEventFilter(this);
    ui->Label3->installEventFilter(this);
    for (QLabel *label : {ui->Label1, ui->Label3})
        label->adjustSize();
    // A memo's text starts right at its edge; Qt's wider margin would cost the tenth line.
    ui->Memo1->document()->setDocumentMargin(1);

    Timer1 = makeTimer(this, "Timer1", 10);
    Timer2 = makeTimer(this, "Timer2", 10);
    Timer3 = makeTimer(this, "Timer3", 1);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer3->start();

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    PictureDir = QDir::currentPath();
    m_game.MoveCount = 0;
}

void TForm1::FormClose()
{
    if (m_splash)
        m_splash->close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::SpeedButton1Click()
{
    cellClick(0);
}
void TForm1::SpeedButton3Click()
{
    cellClick(1);
}
void TForm1::SpeedButton2Click()
{
    cellClick(2);
}
void TForm1::SpeedButton4Click()
{
    cellClick(3);
}
void TForm1::SpeedButton5Click()
{
    cellClick(4);
}
void TForm1::SpeedButton6Click()
{
    cellClick(5);
}
void TForm1::SpeedButton7Click()
{
    cellClick(6);
}
void TForm1::SpeedButton8Click()
{
    cellClick(7);
}
void TForm1::SpeedButton9Click()
{
    cellClick(8);
}

void TForm1::cellClick(int cell)
{
    m_game.PlayCell(cell);
    wakeEndWatch();
}

void TForm1::Timer1Timer()
{
    // Stopped first: a warning box runs a nested event loop in which this timer would
    // otherwise fire again.
    Timer1->stop();
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (m_game.Cells[cell] == kCross)
            loadPicture(cell, kCrossPicture, TSpeedButton::Mark::Cross);
        else if (m_game.Cells[cell] == kNought)
            loadPicture(cell, kNoughtPicture, TSpeedButton::Mark::Nought);
    }
}

void TForm1::Timer2Timer()
{
    m_game.ComputerReply();
    wakeEndWatch();
}

// The end watch only has work when the board changed since its last tick: on an unchanged
// board it finds the same outcome again. So it sleeps after each tick and every move and
// restart wakes it; a 1 ms timer left running would cost far more than the game itself.
void TForm1::Timer3Timer()
{
    m_game.WatchEnd();
    Timer3->stop();
}

void TForm1::wakeEndWatch()
{
    if (!Timer3->isActive())
        Timer3->start();
}

void TForm1::Button1Click()
{
    m_game.NewGame();
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (m_game.Cells[cell] == kEmpty)
            loadPicture(cell, kEmptyPicture, TSpeedButton::Mark::None);
    }
    for (TSpeedButton *button : m_cellButtons)
        button->setEnabled(true);
    wakeEndWatch();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Label1Click()
{
    m_desktop.open(this, kSiteAddress);
}

void TForm1::Label3Click()
{
    m_desktop.open(this, kMailLinkPrefix + kMailAddress);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (watched == ui->Label1)
                Label1Click();
            else if (watched == ui->Label3)
                Label3Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::loadPicture(int cell, const QString &file, TSpeedButton::Mark fallback)
{
    const QString path = QDir(PictureDir).filePath(kPictureFolder + QLatin1Char('/') + file);
    TSpeedButton *button = m_cellButtons[cell];
    QImage picture;
    if (picture.load(path, "BMP")) {
        m_failedPictures.remove(path);
        button->setPicture(picture);
        return;
    }
    button->setDrawnMark(fallback);
    if (m_failedPictures.contains(path))
        return;
    m_failedPictures.insert(path);
    m_desktop.showMessage(this, desktop::BoxKind::Warning, kApplicationTitle,
                          kPictureFailedText.arg(QDir::toNativeSeparators(path)));
}

QTimer *TForm1::timerOf(GameTimer timer) const
{
    switch (timer) {
    case GameTimer::Timer1:
        return Timer1;
    case GameTimer::Timer2:
        return Timer2;
    case GameTimer::Timer3:
        break;
    }
    return Timer3;
}

void TForm1::armTimer(GameTimer timer)
{
    QTimer *t = timerOf(timer);
    if (!t->isActive())
        t->start();
}

void TForm1::disarmTimer(GameTimer timer)
{
    timerOf(timer)->stop();
}

void TForm1::showResult(GameResult result)
{
    QString text;
    switch (result) {
    case GameResult::None:
        break;
    case GameResult::HumanWon:
        text = kHumanWonText;
        break;
    case GameResult::ComputerWon:
        text = kComputerWonText;
        break;
    case GameResult::Draw:
        text = kDrawText;
        break;
    }
    ui->Label2->setText(text);
    ui->Label2->adjustSize();
}

} // namespace noughts_demo
