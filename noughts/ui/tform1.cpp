#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "ui/dib.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"

#include <QFile>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <stdexcept>

namespace noughts {

namespace {

QImage loadPicture(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = decodeBareDib(file.readAll());
    if (image.isNull())
        throw std::runtime_error(
            texts::kPictureUnreadable.arg(QString::fromLatin1(resource)).toStdString());
    return image;
}

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, RandomSource *random, CalendarClock clock,
               QWidget *parent)
    : QMainWindow(parent), m_desktop(desktop), m_game(random, std::move(clock)),
      m_runModal([](QDialog &dialog) { dialog.exec(); })
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(240, 116);
    ClientArea->installEventFilter(this);
    ClientArea->setAttribute(Qt::WA_OpaquePaintEvent);

    m_game.RepaintBoard = [this] { RepaintBoard(); };
    m_game.AnnounceEnd = [this](EndOutcome outcome) { AnnounceEnd(outcome); };

    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(N10, &QAction::triggered, this, &TForm1::N10Click);

    FormCreate();
    Form2 = new TForm2(m_desktop, this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    m_nought = loadPicture(resources::kNoughtPicture);
    m_cross = loadPicture(resources::kCrossPicture);
    // The client area is the grid; the window grows by the menu bar and cannot be resized.
    ClientArea->setFixedSize(kClient, kClient);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_game.State = kStopped;
    m_game.HumanSide = kHumanNoughts;
    m_game.Opponent = kAgainstComputer;
}

void TForm1::PaintCell(QPainter &painter, int row, int column)
{
    const QRect cell((column - 1) * kCell, (row - 1) * kCell, kCell, kCell);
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
}

void TForm1::RepaintBoard()
{
    ClientArea->repaint();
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

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ClientArea) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(ClientArea);
            FormPaint(painter);
            return true;
        }
        // The second press of a double click arrives as a double-click event.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPointF at = mouse->position();
            FormMouseDown(mouse->button(), mouse->modifiers(), static_cast<int>(std::floor(at.x())),
                          static_cast<int>(std::floor(at.y())));
            return true;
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
    N1->setText(stopped ? texts::kStart : texts::kStop);
    N2->menuAction()->setEnabled(stopped);
    N5->menuAction()->setEnabled(stopped);
}

void TForm1::N1Click()
{
    m_game.StartStop();
    updateMenus();
}

void TForm1::AnnounceEnd(EndOutcome outcome)
{
    N1->setText(texts::kStart);
    N2->menuAction()->setEnabled(true);
    N5->menuAction()->setEnabled(true);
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
    if (QWindow *handle = Form2->windowHandle())
        frame = handle->frameMargins();
    if (frame.isNull() && windowHandle())
        frame = windowHandle()->frameMargins();
    const QSize box = Form2->size().grownBy(frame);
    const int top = main.top() + main.height() / 2 - box.height() / 2;
    const int left = main.left() + main.width() / 2 - box.width() / 2;
    Form2->move(left, top);
    m_runModal(*Form2);
}

} // namespace noughts
