#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/placement.h"
#include "ui/boardview.h"
#include "ui/dib.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui_tform1.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <stdexcept>

namespace noughts {

static_assert(TForm1::kCell == BoardView::kCell);

namespace {

QImage loadPicture(const QString &resource)
{
    QFile file(resource);
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = decodeBareDib(file.readAll());
    if (image.isNull())
        throw std::runtime_error(texts::kPictureUnreadable.arg(resource).toStdString());
    return image;
}

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, RandomSource &random, Clock clock, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop),
      m_game(random, std::move(clock))
{
    m_ui->setupUi(this);
    // Fixed size: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BoardView *board = m_ui->ClientArea;
    board->installEventFilter(this);
    board->setAttribute(Qt::WA_OpaquePaintEvent);
    board->setAccessibleName(texts::kBoardName);
    board->describeCell = [this](Cell cell) { return describeCell(cell); };
    board->activateCell = [this, board](Cell cell) {
        board->setFocusCell(cell);
        ClientAreaKeyDown(Qt::Key_Space);
    };
    board->setFocus();

    m_game.RepaintBoard = [this] { RepaintBoard(); };
    m_game.AnnounceEnd = [this](EndOutcome outcome) { AnnounceEnd(outcome); };

    connect(m_ui->N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(m_ui->N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(m_ui->N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(m_ui->N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(m_ui->N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(m_ui->N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(m_ui->N10, &QAction::triggered, this, &TForm1::N10Click);

    FormCreate();
    m_form2 = new TForm2(m_desktop, this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    m_nought = loadPicture(resources::kNoughtPicture);
    m_cross = loadPicture(resources::kCrossPicture);
    // The client area is the grid; the window grows by the menu bar and cannot be resized.
    m_ui->ClientArea->setFixedSize(kClient, kClient);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_game.State = kStopped;
    m_game.HumanSide = kHumanNoughts;
    m_game.Opponent = kAgainstComputer;
}

void TForm1::placeAsDesigned()
{
    desktop::widgets::placeFrameAt(this, kDesignedPlace);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this); // installing twice keeps one filter
}

void TForm1::PaintCell(QPainter &painter, int row, int column)
{
    const QRect cell = BoardView::cellRect({row, column});
    // A white square in a one-pixel black outline, right and bottom edges excluded; filled
    // rectangles stay on whole pixels at any scale.
    painter.fillRect(cell, Qt::black);
    painter.fillRect(cell.adjusted(1, 1, -1, -1), Qt::white);
    const std::int32_t value = m_game.Board[row][column];
    const QPoint at = cell.topLeft() + QPoint(kMargin, kMargin);
    if (value == kCross)
        painter.drawImage(at, m_cross);
    else if (value == kNought)
        painter.drawImage(at, m_nought);
}

void TForm1::FormPaint(QPainter &painter)
{
    // Pictures are scaled pixel by pixel at high scale factors, never blurred.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            PaintCell(painter, row, column);
    const BoardView *board = m_ui->ClientArea;
    if (board->focusFrameShown()) {
        // Two pixels wide in the white between the outline and the picture (10 pixels in).
        const QRect frame = BoardView::cellRect(board->focusCell()).adjusted(4, 4, -4, -4);
        const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom() - 1, frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), 2, frame.height()), colour);
        painter.fillRect(QRect(frame.right() - 1, frame.top(), 2, frame.height()), colour);
    }
}

void TForm1::RepaintBoard()
{
    m_ui->ClientArea->repaint();
    m_ui->ClientArea->announceChangedCells();
}

QString TForm1::describeCell(Cell cell) const
{
    const std::int32_t value = m_game.Board[cell.row][cell.column];
    const QString &content = value == kCross    ? texts::kCellCross
                             : value == kNought ? texts::kCellNought
                                                : texts::kCellEmpty;
    return texts::cellName(cell.row, cell.column, content);
}

void TForm1::FormMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (m_game.State == kStopped)
        return;
    // The top pixel row and the leftmost pixel column do not play.
    if (x <= 0 || y <= 0 || x >= kClient || y >= kClient)
        return;
    m_game.PlayAt(y / kCell + 1, x / kCell + 1);
}

bool TForm1::ClientAreaKeyDown(int key)
{
    BoardView *board = m_ui->ClientArea;
    switch (key) {
    case Qt::Key_Left:
        board->moveFocusCell(0, -1);
        break;
    case Qt::Key_Right:
        board->moveFocusCell(0, 1);
        break;
    case Qt::Key_Up:
        board->moveFocusCell(-1, 0);
        break;
    case Qt::Key_Down:
        board->moveFocusCell(1, 0);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        board->setKeyboardInUse(true);
        // The same rules as a click on the cell: nothing while stopped or on a mark.
        if (m_game.State != kStopped)
            m_game.PlayAt(board->focusCell().row, board->focusCell().column);
        return true;
    default:
        return false;
    }
    board->setKeyboardInUse(true);
    return true;
}

bool TForm1::boardPress(const QMouseEvent &mouse, QPointF at)
{
    const int x = static_cast<int>(std::floor(at.x()));
    const int y = static_cast<int>(std::floor(at.y()));
    if (x < 0 || y < 0 || x >= kClient || y >= kClient)
        return false;
    BoardView *board = m_ui->ClientArea;
    board->setFocus(Qt::MouseFocusReason);
    // The keyboard goes on from the clicked cell, its frame hidden until a key is used.
    board->setKeyboardInUse(false);
    board->setFocusCell({y / kCell + 1, x / kCell + 1});
    FormMouseDown(mouse.button(), mouse.modifiers(), x, y);
    return true;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == windowHandle()) {
        // The window gets a press unrounded; the board's own copy carries whole logical
        // pixels, which at 200 % would round device x 239 up to 120 and the last device pixel
        // off the board. An open menu takes the press itself.
        if (press && !QApplication::activePopupWidget()) {
            const auto &mouse = *static_cast<QMouseEvent *>(event);
            return boardPress(mouse,
                              mouse.position() - QPointF(m_ui->ClientArea->mapTo(this, QPoint())));
        }
        return false;
    }
    if (watched == m_ui->ClientArea) {
        // The second press of a double click arrives as a double-click event.
        if (press) {
            const auto &mouse = *static_cast<QMouseEvent *>(event);
            boardPress(mouse, mouse.position());
            return true;
        }
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(m_ui->ClientArea);
            FormPaint(painter);
            return true;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
                return false;
            return ClientAreaKeyDown(key->key());
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::updateMenus()
{
    const bool stopped = m_game.State == kStopped;
    m_ui->N1->setText(stopped ? texts::kStart : texts::kStop);
    m_ui->N2->menuAction()->setEnabled(stopped);
    m_ui->N5->menuAction()->setEnabled(stopped);
}

void TForm1::N1Click()
{
    m_game.StartStop();
    updateMenus();
}

void TForm1::AnnounceEnd(EndOutcome outcome)
{
    m_ui->N1->setText(texts::kStart);
    m_ui->N2->menuAction()->setEnabled(true);
    m_ui->N5->menuAction()->setEnabled(true);
    const QString &text = outcome == EndOutcome::CrossesWon   ? texts::kCrossesWon
                          : outcome == EndOutcome::NoughtsWon ? texts::kNoughtsWon
                                                              : texts::kDraw;
    m_desktop.showMessage(this, desktop::BoxKind::Information, texts::kAppTitle, text);
}

void TForm1::N3Click()
{
    m_game.SetOpponent(kAgainstComputer);
}

void TForm1::N4Click()
{
    m_game.SetOpponent(kTwoPlayers);
}

void TForm1::N6Click()
{
    m_game.SetHumanSide(kHumanNoughts);
}

void TForm1::N7Click()
{
    m_game.SetHumanSide(kHumanCrosses);
}

void TForm1::N9Click()
{
    m_desktop.showMessage(this, desktop::BoxKind::Information, texts::kAppTitle, texts::kRules);
}

void TForm1::N10Click()
{
    // Centre the box on the main window by the outer sizes of both. Before the box has been
    // on screen its frame is unknown; it gets the same frame as the main window.
    const QRect main = frameGeometry();
    QMargins frame;
    if (QWindow *handle = m_form2->windowHandle())
        frame = handle->frameMargins();
    if (frame.isNull() && windowHandle())
        frame = windowHandle()->frameMargins();
    const QSize box = m_form2->size().grownBy(frame);
    const int top = main.top() + main.height() / 2 - box.height() / 2;
    const int left = main.left() + main.width() / 2 - box.width() / 2;
    desktop::widgets::placeFrameAt(m_form2, QPoint(left, top));
    m_runModal(*m_form2);
}

} // namespace noughts
