#include "ui/tform1.h"

#include "ui/windowkit.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui/tform3.h"
#include "ui/tform4.h"
#include "ui_tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/menubar.h"
#include "desktop/widgets/placement.h"
#include "desktop/widgets/timers.h"

#include <QCheckBox>
#include <QDialog>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

namespace matches {
namespace {

using desktop::widgets::arm;
using desktop::widgets::disarm;

QString code(std::int32_t value)
{
    return QString::number(value);
}

bool isBoxOrCountKey(QChar key)
{
    return key == QChar(8) || (key >= QLatin1Char('1') && key <= QLatin1Char('5'));
}

constexpr int kStepMs = 10;

// Room for a window manager's frame until it is known, in device pixels: the window manager
// draws it at the screen's pixels, not at the program's own scale.
constexpr QSize kFrameAllowance(8, 32);

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, common::RandomSource &random, common::Clock clock,
               QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop),
      m_random(random), m_clock(std::move(clock)), m_runModal(desktop::widgets::runModal)
{
    m_ui->setupUi(this);
    desktop::widgets::showKeyboardSelection(menuBar()); // where Alt and F10 stand on the bar
    // Single fixed border with the system menu and the minimize box, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    showPicture(m_ui->Image1, loadPicture(desktop, resources::kPanelLeft));
    showPicture(m_ui->Image2, loadPicture(desktop, resources::kPanelRight));
    showPicture(m_ui->Image3, loadPicture(desktop, resources::kStripTop));
    showPicture(m_ui->Image4, loadPicture(desktop, resources::kStripBottom));
    showPicture(m_ui->Image5, loadPicture(desktop, resources::kBoard));
    // The five boxes share one decoded matchbox, and the counters the digits' pictures.
    const QPixmap matchbox = loadPicture(desktop, resources::kMatchbox);
    for (QLabel *box : {m_ui->Image6, m_ui->Image7, m_ui->Image8, m_ui->Image9, m_ui->Image10})
        showPicture(box, matchbox);
    m_digits = {m_ui->k0, m_ui->k1, m_ui->k2, m_ui->k3, m_ui->k4, m_ui->k5};
    for (int digit = 0; digit <= kFullBox; ++digit)
        showPicture(m_digits[digit], loadPicture(desktop, resources::digit(digit)));
    m_counters = {m_ui->ku1, m_ui->ku2, m_ui->ku3, m_ui->ku4, m_ui->ku5};
    for (int box = 0; box < kBoxCount; ++box) {
        m_counters[box]->setScaledContents(true);
        showCount(box, kFullBox);
    }
    // The captions beside the fields are as wide as their text.
    for (QLabel *label :
         {m_ui->Label1, m_ui->Label2, m_ui->Label3, m_ui->Label4, m_ui->Label5, m_ui->Label6})
        label->adjustSize();
    nameControls();

    for (QLineEdit *field : {m_ui->SX, m_ui->SX2, m_ui->Ko, m_ui->Ko2})
        field->installEventFilter(this);

    connect(m_ui->N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(m_ui->N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(m_ui->N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(m_ui->N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(m_ui->N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(m_ui->N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(m_ui->Hod, &QPushButton::clicked, this, &TForm1::HodClick);
    connect(m_ui->Hod2, &QPushButton::clicked, this, &TForm1::Hod2Click);

    m_kur = makeTimer("Kur", &TForm1::KurTimer);
    m_sta = makeTimer("Sta", &TForm1::StaTimer);
    m_win = makeTimer("Win", &TForm1::WinTimer);
    m_ai = makeTimer("AI", &TForm1::AITimer);
    m_timer1 = makeTimer("Timer1", &TForm1::Timer1Timer);

    FormCreate();
    syncMirrors();

    // The dialogs are created after the main window, hidden; the settings dialog applies its
    // defaults to the game as it is created.
    m_form2 = new TForm2(*this, desktop);
    m_form3 = new TForm3(desktop, this);
    m_form4 = new TForm4(desktop, this);

    m_board = centralWidget();
    // Fitted now and again once the window manager's frame is known, as the room it leaves
    // decides where the board scrolls; the window takes the board's fixed size before it is
    // centred, or it would be centred at its default size.
    desktop::widgets::centreOnScreen(this, [this] {
        fitToScreen();
        adjustSize();
    });
}

void TForm1::nameControls()
{
    // Panel by panel, each down to its move button: a player's count leads to that player's
    // "Ходить", never through the other player's name.
    const QList<QWidget *> order = {m_ui->Player1, m_ui->SX,  m_ui->Ko,  m_ui->Hod,
                                    m_ui->Player2, m_ui->SX2, m_ui->Ko2, m_ui->Hod2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    const struct {
        QWidget *control;
        QLabel *caption;
        QLabel *player;
    } named[] = {
        {m_ui->SX, m_ui->Label1, m_ui->Label3},  {m_ui->Ko, m_ui->Label2, m_ui->Label3},
        {m_ui->SX2, m_ui->Label6, m_ui->Label4}, {m_ui->Ko2, m_ui->Label5, m_ui->Label4},
        {m_ui->Hod, nullptr, m_ui->Label3},      {m_ui->Hod2, nullptr, m_ui->Label4},
    };
    // No caption is a field's buddy: a screen reader would read the caption instead of the
    // field's own name, and both panels would sound alike. The captions have no shortcut.
    for (const auto &n : named) {
        const QString caption =
            n.caption ? n.caption->text() : static_cast<QPushButton *>(n.control)->text();
        n.control->setAccessibleName(texts::playerControlName(caption, n.player->text()));
    }
    m_ui->Player1->setAccessibleName(m_ui->Label3->text());
    m_ui->Player2->setAccessibleName(m_ui->Label4->text());
    // The window opens with the focus on player 1's box number: given to the first control
    // of the chain, Qt would select the name, and the first digit typed would replace it.
    focusBoxField(m_ui->SX);
}

void TForm1::fitToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull()) // not framed yet, or no window manager
        frame = (QSizeF(kFrameAllowance) / devicePixelRatioF()).toSize();
    const QSize room =
        screen->availableGeometry().size() - frame - QSize(0, menuBar()->sizeHint().height());
    const QSize board = m_board->size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A scroll bar along one side takes room from the other.
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        across = board.width() > room.width() - (down ? bar : 0);
        down = board.height() > room.height() - (across ? bar : 0);
    }
    if (!across && !down && !m_scroll)
        return;
    if (!m_scroll)
        putBoardInScrollArea();
    // A bar only where the board does not fit: as needed, Qt would also show one for the few
    // pixels the other bar takes where the board just fits.
    m_scroll->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize bars(down ? bar : 0, across ? bar : 0);
    m_scroll->setFixedSize(board.boundedTo(room - bars) + bars);
}

void TForm1::putBoardInScrollArea()
{
    // Moved into another parent, the board's focused field loses the focus and its selection.
    auto *focus = qobject_cast<QLineEdit *>(focusWidget());
    const bool selected = focus && focus->hasSelectedText();
    QWidget *focused = focusWidget();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("BoardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: the keyboard reaches every control, and the area scrolls to it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(takeCentralWidget());
    setCentralWidget(m_scroll);
    // The whole focused control comes into view, by Tab or by the program (the next player's
    // box number, on the far side); Qt's own scrolling brings only a field's caret.
    connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget *, QWidget *now) {
        if (!now || !m_board->isAncestorOf(now))
            return;
        const QRect shown(now->mapTo(m_board, QPoint(0, 0)), now->size());
        m_scroll->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + 1,
                                shown.height() / 2 + 1);
    });

    if (focused) {
        focused->setFocus(Qt::OtherFocusReason);
        if (selected)
            focus->selectAll();
    }
}

void TForm1::showCount(int box, std::int32_t count)
{
    m_counters[box]->setPixmap(m_digits[count]->pixmap());
    m_counters[box]->setAccessibleName(texts::counterName(box + 1, count));
}

QLineEdit *TForm1::nextBoxField() const
{
    const bool secondPerson =
        m_game.HandOverTo() == HandOver::Player2 && m_ui->SX2->isVisibleTo(this);
    return secondPerson ? m_ui->SX2 : m_ui->SX;
}

void TForm1::focusBoxField(QLineEdit *field)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void TForm1::disableMoveButton(QPushButton *button)
{
    // Qt would hand the focus of a button being disabled to the next control in the chain,
    // a name field with the name selected, and the next key typed would replace the name.
    if (button->hasFocus())
        focusBoxField(nextBoxField());
    button->setEnabled(false);
}

TForm1::~TForm1() = default;

QTimer *TForm1::makeTimer(const char *name, void (TForm1::*handler)())
{
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(kStepMs);
    connect(timer, &QTimer::timeout, this, handler);
    return timer;
}

void TForm1::FormCreate()
{
    setGameOver(1);
}

void TForm1::setGameOver(std::int32_t gameOver)
{
    m_game.GameOver = gameOver;
    // The settings poll can only change something after GameOver has changed: it ticks once
    // then, 10 ms later as a running poll would, instead of a hundred times a second.
    arm(m_timer1);
}

void TForm1::N4Click()
{
    disableMoveButton(m_ui->Hod);
    setGameOver(0);
    disableMoveButton(m_ui->Hod2);
    m_ui->Wine->hide();
    m_game.NewGame(m_form2->pipi()->isChecked());
    syncMirrors();
    // A computer step still armed from the abandoned game would move on the new board out of
    // turn; the hand-over step arms it again when the computer is to open.
    disarm(m_ai);
    const bool twoPeople = m_game.Mode == kModeTwoPeople;
    const std::initializer_list<QWidget *> playerTwosControls = {
        m_ui->Hod2, m_ui->Label5, m_ui->Label6, m_ui->SX2, m_ui->Ko2};
    // The focus goes to the box number of who opens, and before a focused control is hidden:
    // Qt would hand it on along the chain to player 1's name, selected.
    QLineEdit *opener =
        twoPeople && m_game.HandOverTo() == HandOver::Player2 ? m_ui->SX2 : m_ui->SX;
    if (twoPeople)
        for (QWidget *w : playerTwosControls)
            w->show();
    focusBoxField(opener);
    if (!twoPeople)
        for (QWidget *w : playerTwosControls)
            w->hide();
    arm(m_kur);
    arm(m_sta);
}

bool TForm1::accepted(const MoveResult &result)
{
    switch (result.outcome) {
    case MoveOutcome::Moved:
        return true;
    case MoveOutcome::DataError:
        m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kAppTitle, texts::kDataError);
        break;
    case MoveOutcome::NotANumber:
        m_desktop.showMessage(this, desktop::BoxKind::Error, texts::kAppTitle,
                              texts::kNotANumber.arg(QString::fromStdString(result.failedText)) +
                                  QLatin1Char('.'));
        break;
    }
    return false;
}

void TForm1::HodClick()
{
    const MoveResult result =
        m_game.TryMove(kPlayer1, m_ui->SX->text().toStdString(), m_ui->Ko->text().toStdString());
    if (!accepted(result))
        return;
    syncMirrors();
    arm(m_kur);
    arm(m_sta);
    arm(m_win);
    disableMoveButton(m_ui->Hod);
}

void TForm1::Hod2Click()
{
    const MoveResult result =
        m_game.TryMove(kPlayer2, m_ui->SX2->text().toStdString(), m_ui->Ko2->text().toStdString());
    if (!accepted(result))
        return;
    arm(m_kur);
    disableMoveButton(m_ui->Hod2);
    syncMirrors();
    arm(m_sta);
    arm(m_win);
}

void TForm1::N9Click()
{
    disarm(m_ai);
    disarm(m_kur);
    disarm(m_sta);
    disarm(m_win);
    disableMoveButton(m_ui->Hod);
    disableMoveButton(m_ui->Hod2);
    setGameOver(1);
}

void TForm1::N5Click()
{
    close();
}

void TForm1::N6Click()
{
    // The item is disabled only on the poll's next tick, which a busy event loop can hold
    // back; the settings must not change the mode or the turn of a game in play.
    if (m_game.GameOver != 1)
        return;
    showModal(*m_form2);
    // Back from the settings, the next digit typed replaces the box number.
    focusBoxField(nextBoxField());
}

void TForm1::N7Click()
{
    showModal(*m_form3);
}

void TForm1::N8Click()
{
    showModal(*m_form4);
}

void TForm1::showModal(QDialog &dialog)
{
    desktop::widgets::centreOnScreen(&dialog);
    m_runModal(dialog);
}

void TForm1::KurTimer()
{
    for (int box = 0; box < kBoxCount; ++box)
        showCount(box, m_game.Boxes[box]);
    disarm(m_kur);
}

void TForm1::StaTimer()
{
    switch (m_game.HandOverTo()) {
    case HandOver::Player1:
        m_ui->Hod->setEnabled(true);
        break;
    case HandOver::Player2:
        m_ui->Hod2->setEnabled(true);
        break;
    case HandOver::Computer:
        arm(m_ai);
        break;
    case HandOver::Nobody:
        break;
    }
    disarm(m_sta);
}

void TForm1::WinTimer()
{
    if (m_game.NonEmptyCount() == 0) {
        const bool twoPeople = m_game.Mode == kModeTwoPeople;
        if (twoPeople)
            disarm(m_sta);
        const QLineEdit *winner = m_game.Winner() == kPlayer1 ? m_ui->Player1 : m_ui->Player2;
        m_ui->Wine->setText(texts::kWinnerPrefix + winner->text());
        m_ui->Wine->show();
        desktop::widgets::announce(this, m_ui->Wine->text());
        disableMoveButton(m_ui->Hod);
        if (twoPeople)
            disableMoveButton(m_ui->Hod2);
        else
            disarm(m_ai);
        setGameOver(1);
    }
    disarm(m_win);
}

void TForm1::AITimer()
{
    const auto before = m_game.Boxes;
    const ComputerCase move = ComputerMove(m_game, m_random, m_clock);
    // The counts change only as pictures: the move is told in words.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (m_game.Boxes[i] != before[i])
            desktop::widgets::announce(
                this, texts::computerTook(before[i] - m_game.Boxes[i], static_cast<int>(i) + 1));
    switch (move) {
    case ComputerCase::NoMove:
        // Nothing to take: stays armed until the end-of-game step stops it.
        return;
    case ComputerCase::OneLeft:
        arm(m_kur);
        arm(m_sta);
        break;
    case ComputerCase::LastMatch:
        arm(m_kur);
        arm(m_win);
        break;
    case ComputerCase::NormalMove:
        arm(m_kur);
        arm(m_sta);
        arm(m_win);
        break;
    }
    syncMirrors();
    disarm(m_ai);
}

void TForm1::Timer1Timer()
{
    if (m_game.GameOver == 0)
        m_ui->N6->setEnabled(false);
    if (m_game.GameOver == 1)
        m_ui->N6->setEnabled(true);
    disarm(m_timer1);
}

void TForm1::SXKeyPress(QChar &key)
{
    if (!isBoxOrCountKey(key))
        key = QChar();
}

void TForm1::KoKeyPress(QChar &key)
{
    if (!isBoxOrCountKey(key))
        key = QChar();
}

void TForm1::SetMode(std::int32_t mode)
{
    m_game.Mode = mode;
    syncMirrors();
}

void TForm1::SetLastMover(std::int32_t player)
{
    m_game.LastMover = player;
    syncMirrors();
}

void TForm1::syncMirrors()
{
    m_ui->Typ->setText(code(m_game.Mode));
    m_ui->pipm->setText(code(m_game.LastMover));
}

bool TForm1::filterKeys(QObject *field, QString text)
{
    const bool boxField = field == m_ui->SX || field == m_ui->SX2;
    for (QChar key : text) {
        if (boxField)
            SXKeyPress(key);
        else
            KoKeyPress(key);
        if (key.isNull())
            return false;
    }
    return true;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys that type no character (moving, deleting, leaving the field) are not filtered.
        switch (key->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
        return !filterKeys(watched, key->text());
    }
    if (event->type() == QEvent::InputMethod) {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        return !filterKeys(watched, input->commitString());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace matches
