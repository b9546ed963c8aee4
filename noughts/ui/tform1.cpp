#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/menubar.h"
#include "desktop/widgets/placement.h"
#include "ui/boardview.h"
#include "ui/dib.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui_tform1.h"

#include <QFile>
#include <QLayout>
#include <QWindow>

#include <stdexcept>

namespace noughts {

static_assert(TForm1::kCell == BoardView::kCell && TForm1::kClient == BoardView::kClient);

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

TForm1::TForm1(desktop::Desktop &desktop, common::RandomSource &random, common::Clock clock,
               QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop),
      m_game(*this, random, std::move(clock))
{
    m_ui->setupUi(this);
    // Fixed size: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    desktop::widgets::showKeyboardSelection(m_ui->MainMenu1);
    BoardView *board = m_ui->ClientArea;
    board->setAccessibleName(texts::kBoardName);
    board->setFocus();
    connect(board, &BoardView::mouseDown, this, &TForm1::FormMouseDown);
    connect(board, &BoardView::cellPlayed, this, &TForm1::ClientAreaPlay);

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
    m_ui->ClientArea->showGame(m_game, m_cross, m_nought);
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

void TForm1::RepaintBoard()
{
    // Synchronous: the board shows the move before the game goes on.
    m_ui->ClientArea->repaint();
    m_ui->ClientArea->announceChangedCells();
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

void TForm1::ClientAreaPlay(Cell cell)
{
    // The same rules as a click on the cell: nothing while stopped or on a mark.
    if (m_game.State != kStopped)
        m_game.PlayAt(cell.row, cell.column);
}

void TForm1::updateMenus()
{
    const bool stopped = m_game.State == kStopped;
    m_ui->N1->setText(stopped ? texts::kStart : texts::kStop);
    m_ui->N2->menuAction()->setEnabled(stopped);
    m_ui->N5->menuAction()->setEnabled(stopped);
    // A disabled submenu leaves its items enabled: a screen reader's press or a shortcut
    // would still reach them and change the sides mid-game.
    m_ui->OpponentGroup->setEnabled(stopped);
    m_ui->SideGroup->setEnabled(stopped);
}

void TForm1::N1Click()
{
    m_game.StartStop();
    updateMenus();
}

void TForm1::AnnounceEnd(EndOutcome outcome)
{
    updateMenus(); // the game has stopped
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
