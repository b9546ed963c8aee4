#include "ui/tform1.h"

#include "model/bitmapfile.h"
#include "ui/keys.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui_tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/accessible.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/memo.h"
#include "desktop/widgets/placement.h"
#include "desktop/widgets/timers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace noughts_demo {
namespace {

QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

// The frame's top-left corner as the form places it.
constexpr QPoint kDesignedPosition(294, 116);

// A cell picture is a few kilobytes; anything far larger is no picture of ours.
constexpr qint64 kLargestPicture = 16 * 1024 * 1024;

// The picture in a bitmap file, or a null image when the file cannot be read whole. Only a
// regular file is opened (a FIFO would block the window), and its bytes are checked against
// its headers before decoding, since the decoder takes a file cut short for a whole one.
QImage readPicture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kLargestPicture)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                             std::size_t(bytes.size()));
    if (!bitmapIsComplete(data))
        return {};
    return QImage::fromData(bytes, "BMP");
}

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, QWidget *splash, common::RandomSource &random,
               common::Clock clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop), m_splash(splash),
      m_game(*this, random, std::move(clock))
{
    m_ui->setupUi(this);
    setFixedSize(size());
    desktop::widgets::reportAsWindow(this);

    m_cellButtons = {m_ui->SpeedButton1, m_ui->SpeedButton3, m_ui->SpeedButton2,
                     m_ui->SpeedButton4, m_ui->SpeedButton5, m_ui->SpeedButton6,
                     m_ui->SpeedButton7, m_ui->SpeedButton8, m_ui->SpeedButton9};
    connect(m_ui->SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_ui->SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(m_ui->SpeedButton3, &QAbstractButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(m_ui->SpeedButton4, &QAbstractButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(m_ui->SpeedButton5, &QAbstractButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(m_ui->SpeedButton6, &QAbstractButton::clicked, this, &TForm1::SpeedButton6Click);
    connect(m_ui->SpeedButton7, &QAbstractButton::clicked, this, &TForm1::SpeedButton7Click);
    connect(m_ui->SpeedButton8, &QAbstractButton::clicked, this, &TForm1::SpeedButton8Click);
    connect(m_ui->SpeedButton9, &QAbstractButton::clicked, this, &TForm1::SpeedButton9Click);
    connect(m_ui->Button1, &QAbstractButton::clicked, this, &TForm1::Button1Click);
    connect(m_ui->Button2, &QAbstractButton::clicked, this, &TForm1::Button2Click);
    for (QLabel *label : {m_ui->Label1, m_ui->Label3})
        label->adjustSize();
    desktop::widgets::makeLink(m_ui->Label1, [this] { Label1Click(); });
    desktop::widgets::makeLink(m_ui->Label3, [this] { Label3Click(); });
    // A memo's text starts right at its edge; Qt's wider margin would cost the tenth line.
    m_ui->Memo1->document()->setDocumentMargin(1);
    m_ui->Memo1->setAccessibleName(texts::kGameMemoName);
    desktop::widgets::giveKeyboardCaret(m_ui->Memo1);

    // Tab walks the board in cell order, then the buttons, the links and the memo.
    std::vector<QWidget *> chain(m_cellButtons.begin(), m_cellButtons.end());
    chain.insert(chain.end(),
                 {m_ui->Button1, m_ui->Button2, m_ui->Label1, m_ui->Label3, m_ui->Memo1});
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    for (TSpeedButton *button : m_cellButtons)
        button->installEventFilter(this);
    m_cellButtons[0]->setFocus();
    nameCells();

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
    nameCells();
    wakeEndWatch();
    sayWhenSettled();
}

void TForm1::nameCells()
{
    for (int cell = 0; cell < kCellCount; ++cell) {
        QString content;
        switch (m_game.Cells[cell]) {
        case kCross:
            content = texts::kCellCross;
            break;
        case kNought:
            content = texts::kCellNought;
            break;
        case kClosed:
            content = texts::kCellClosed;
            break;
        default:
            content = texts::kCellEmpty;
        }
        const QString name = texts::cellName(cell / 3 + 1, cell % 3 + 1, content);
        // Setting a name tells a screen reader it changed; an unchanged one is left alone.
        if (m_cellButtons[cell]->accessibleName() == name)
            continue;
        m_cellButtons[cell]->setAccessibleName(name);
        // A screen reader drops the name change of a button out of focus (and Qt sends it
        // without the text): a new mark is said in words.
        const std::int32_t mark = m_game.Cells[cell];
        if (mark == kCross || mark == kNought)
            m_unsaid.append(texts::markPlaced(cell / 3 + 1, cell % 3 + 1, content));
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return mapBoardMouse(*static_cast<QMouseEvent *>(event));
        default:
            return QWidget::eventFilter(watched, event);
        }
    }
    const auto at = std::find(m_cellButtons.begin(), m_cellButtons.end(), watched);
    if (at == m_cellButtons.end())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Reaching the board by Tab is keyboard use; a click that focuses it is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            setKeyboardInUse(true);
        return QWidget::eventFilter(watched, event);
    }
    // A click on the board is not keyboard use: the ring stays hidden until a key.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        setKeyboardInUse(false);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isModifierKey(*key))
        setKeyboardInUse(true);
    // The arrow keys move the focus over the board as it lies on the screen.
    const int cell = int(at - m_cellButtons.begin());
    const int row = cell / 3, column = cell % 3;
    int target = -1;
    switch (key->key()) {
    case Qt::Key_Left:
        target = column > 0 ? cell - 1 : cell;
        break;
    case Qt::Key_Right:
        target = column < 2 ? cell + 1 : cell;
        break;
    case Qt::Key_Up:
        target = row > 0 ? cell - 3 : cell;
        break;
    case Qt::Key_Down:
        target = row < 2 ? cell + 3 : cell;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    m_cellButtons[target]->setFocus(Qt::OtherFocusReason);
    return true;
}

void TForm1::setKeyboardInUse(bool inUse)
{
    for (TSpeedButton *button : m_cellButtons)
        button->setKeyboardInUse(inUse);
}

TSpeedButton *TForm1::cellButtonAt(QPoint at) const
{
    for (TSpeedButton *button : m_cellButtons)
        if (button->isVisible() && button->geometry().contains(at))
            return button;
    return nullptr;
}

// The toolkit picks the widget under a press by its position rounded to whole logical pixels,
// and hands it the rounded position: at 200 % the black device pixel left of a cell lands on
// the cell and the cell's last device column on the grid. So the window's own, unrounded
// presses are mapped here, by the pixel under the pointer, as the cells are drawn.
bool TForm1::mapBoardMouse(QMouseEvent &mouse)
{
    const QPointF at = mouse.position();
    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
    const bool firstPress = mouse.buttons() == mouse.button() &&
                            (mouse.type() == QEvent::MouseButtonPress ||
                             (mouse.type() == QEvent::MouseButtonDblClick && !m_boardPressed));
    // A press with no other button held begins anew, also when the release of the last one
    // never came (a box that opened in between took it).
    if (firstPress) {
        m_boardPressed = false;
        m_pressedCell = nullptr;
    }
    if (!m_boardPressed) {
        if (!firstPress || QApplication::activePopupWidget())
            return false;
        TSpeedButton *cell = cellButtonAt(pixel);
        const bool roundedOntoCell = qobject_cast<TSpeedButton *>(childAt(at.toPoint())) != nullptr;
        if (!cell && !roundedOntoCell)
            return false;
        m_boardPressed = true;
        m_pressedCell = cell;
        if (cell && cell->isEnabled() && (cell->focusPolicy() & Qt::ClickFocus))
            cell->setFocus(Qt::MouseFocusReason);
    }
    if (m_pressedCell && m_pressedCell->isEnabled()) {
        QMouseEvent mapped(mouse.type(), QPointF(pixel - m_pressedCell->pos()), at,
                           mouse.globalPosition(), mouse.button(), mouse.buttons(),
                           mouse.modifiers(), mouse.pointingDevice());
        mapped.setTimestamp(mouse.timestamp());
        QCoreApplication::sendEvent(m_pressedCell, &mapped);
    }
    if (mouse.type() == QEvent::MouseButtonRelease && mouse.buttons() == Qt::NoButton) {
        m_boardPressed = false;
        m_pressedCell = nullptr;
    }
    return true;
}

void TForm1::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    QWidget::setVisible(visible);
    // Presses are mapped from the window's own events (mapBoardMouse).
    if (showing && windowHandle())
        windowHandle()->installEventFilter(this); // installing twice keeps one filter
    // Placed once shown, so that the frame, not the client area, lands at the designed place.
    if (showing && !m_placed) {
        m_placed = true;
        desktop::widgets::placeFrameAt(this, kDesignedPosition);
    }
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
    nameCells();
    wakeEndWatch();
    sayWhenSettled();
}

// The end watch only has work when the board changed since its last tick: on an unchanged
// board it finds the same outcome again. So it sleeps after each tick and every move and
// restart wakes it; a 1 ms timer left running would cost far more than the game itself.
void TForm1::Timer3Timer()
{
    m_game.WatchEnd();
    nameCells();
    Timer3->stop();
    sayWhenSettled();
}

void TForm1::sayWhenSettled()
{
    if (m_unsaid.isEmpty() || Timer2->isActive() || Timer3->isActive())
        return;
    for (const QString &text : std::as_const(m_unsaid))
        desktop::widgets::announce(this, text);
    m_unsaid.clear();
}

void TForm1::wakeEndWatch()
{
    desktop::widgets::arm(Timer3);
}

void TForm1::Button1Click()
{
    m_game.NewGame();
    nameCells();
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (m_game.Cells[cell] == kEmpty)
            loadPicture(cell, kEmptyPicture, TSpeedButton::Mark::None);
    }
    for (TSpeedButton *button : m_cellButtons)
        button->setEnabled(true);
    m_unsaid.clear(); // what the abandoned game left unsaid is gone from the board
    wakeEndWatch();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Label1Click()
{
    m_desktop.open(this, texts::kSiteAddress);
}

void TForm1::Label3Click()
{
    m_desktop.open(this, texts::kMailLinkPrefix + texts::kMailAddress);
}

void TForm1::loadPicture(int cell, const QString &file, TSpeedButton::Mark fallback)
{
    const QString path = QDir(PictureDir).filePath(kPictureFolder + QLatin1Char('/') + file);
    TSpeedButton *button = m_cellButtons[cell];
    const QImage picture = readPicture(path);
    if (!picture.isNull()) {
        m_failedPictures.remove(path);
        button->setPicture(picture);
        return;
    }
    button->setDrawnMark(fallback);
    if (m_failedPictures.contains(path))
        return;
    m_failedPictures.insert(path);
    m_desktop.showMessage(this, desktop::BoxKind::Warning, texts::kApplicationTitle,
                          texts::kPictureFailedText.arg(QDir::toNativeSeparators(path)));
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

void TForm1::enableTimer(GameTimer timer)
{
    desktop::widgets::arm(timerOf(timer));
}

void TForm1::disableTimer(GameTimer timer)
{
    desktop::widgets::disarm(timerOf(timer));
}

void TForm1::setLabelText(GameResult result)
{
    QString text;
    switch (result) {
    case GameResult::None:
        break;
    case GameResult::HumanWon:
        text = texts::kHumanWonText;
        break;
    case GameResult::ComputerWon:
        text = texts::kComputerWonText;
        break;
    case GameResult::Draw:
        text = texts::kDrawText;
        break;
    }
    m_ui->Label2->setText(text);
    m_ui->Label2->adjustSize();
    if (!text.isEmpty())
        m_unsaid.append(text);
}

} // namespace noughts_demo
