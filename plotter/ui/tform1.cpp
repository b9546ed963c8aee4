#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/menubar.h"
#include "desktop/widgets/placement.h"
#include "model/characteristics.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui/twips.h"
#include "ui/xartext.h"
#include "ui_tform1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>

namespace plotter {
namespace {

// The client area, 14160 x 7395 twips.
constexpr QSize kClientSize(944, 493);
// Where the screen is too small for it, the client area scrolls; never below this.
constexpr QSize kSmallestView(160, 120);
// Room kept around a control brought into view.
constexpr int kFocusMargin = 8;
// A frame not known yet: two borders and a title bar, so that a fitted window stays on screen.
constexpr QSize kFrameAllowance(8, 36);

struct TwipLine {
    int x1, y1, x2, y2;
};

// The axes (Line1, Line2) and the strokes of their arrowheads (Line3 to Line6).
constexpr TwipLine kAxisLines[] = {
    {3600, 120, 3600, 7080}, {120, 3600, 7080, 3600},  {3600, 120, 3550, 360},
    {3600, 120, 3650, 360},  {7080, 3580, 6840, 3530}, {6840, 3650, 7080, 3600},
};

// The frame of the plot square (Shape1): left, top, width, height.
constexpr int kFrame[] = {120, 120, 6975, 6975};

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, const QString &decimalSeparator, QWidget *parent)
    : QMainWindow(parent), m_desktop(desktop), m_ui(std::make_unique<Ui::TForm1>()),
      m_separator(decimalSeparator)
{
    m_ui->setupUi(this);
    useFormFont(*this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(kIconPath));
    m_ui->client->setFixedSize(kClientSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize); // the menu bar adds to the client area
    m_ui->client->installEventFilter(this);
    // The scroll area takes the focus where it scrolls; its mark is drawn along the view's edge
    // and follows the view as it scrolls.
    m_ui->clientArea->installEventFilter(this);
    for (QScrollBar *bar :
         {m_ui->clientArea->horizontalScrollBar(), m_ui->clientArea->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_ui->clientArea->hasFocus())
                m_ui->client->update();
        });
    // The list's edit part would take Ctrl+C and Ctrl+X as copy and cut, and the focus is there
    // at start; the menu's exit and help commands have them instead.
    m_ui->Combo1->installEventFilter(this);
    m_ui->Combo1->lineEdit()->installEventFilter(this);

    // What a screen reader says of the list and the fields: their captions.
    const std::pair<QLabel *, QWidget *> captions[] = {{m_ui->Label4, m_ui->Combo1},
                                                       {m_ui->ArgAText, m_ui->a},
                                                       {m_ui->ArgBText, m_ui->b},
                                                       {m_ui->ArgCText, m_ui->c},
                                                       {m_ui->ArgZText, m_ui->z}};
    for (const auto &[caption, control] : captions) {
        caption->setBuddy(control);
        control->setAccessibleName(caption->text());
    }
    m_ui->Combo1->lineEdit()->setAccessibleName(m_ui->Label4->text());
    m_ui->clientArea->setAccessibleName(texts::kClientAreaName);
    desktop::widgets::showKeyboardSelection(menuBar()); // where Alt and F10 stand on the bar
    setTabOrder(m_ui->Command2, m_ui->Xar);
    // Where the client area scrolls, the control that takes the focus comes into view whole
    // (the scroll area itself would show only a field's cursor). The focus a window gets back
    // as it opens or is activated again, or from its menu bar, leaves the view as it is: at
    // start the list lies partly beyond a small view, and scrolling to it would hide the
    // plot's left frame.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now->window() != this || now == menuBar())
            return;
        const bool returned = now == m_focusInView;
        m_focusInView = now;
        if (returned || !m_ui->client->isAncestorOf(now))
            return;
        const QRect shown(now->mapTo(m_ui->client, QPoint(0, 0)), now->size());
        m_ui->clientArea->ensureVisible(shown.center().x(), shown.center().y(),
                                        shown.width() / 2 + kFocusMargin,
                                        shown.height() / 2 + kFocusMargin);
    });

    QPalette frame = m_ui->Shape2->palette();
    frame.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    m_ui->Shape2->setPalette(frame);
    for (QLabel *label : {m_ui->Label1, m_ui->Label2, m_ui->Label3, m_ui->Label5})
        label->adjustSize();

    // A typed-in list text is not a choice; there is no completion to pick one by accident.
    m_ui->Combo1->setCompleter(nullptr);
    // The list may be wider than the box, so that no function's text is cut short.
    QAbstractItemView *list = m_ui->Combo1->view();
    list->setTextElideMode(Qt::ElideNone);
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 8);

    connect(m_ui->Combo1, &QComboBox::activated, this, &TForm1::Combo1Click);
    connect(m_ui->Combo1->lineEdit(), &QLineEdit::textEdited, this, &TForm1::comboEdited);
    connect(m_ui->Command1, &QPushButton::clicked, this, &TForm1::Command1Click);
    connect(m_ui->Command2, &QPushButton::clicked, this, &TForm1::Command2Click);
    connect(m_ui->exit, &QAction::triggered, this, &TForm1::exitClick);
    connect(m_ui->what, &QAction::triggered, this, &TForm1::whatClick);
    connect(m_ui->proj, &QAction::triggered, this, &TForm1::projClick);
    connect(m_ui->mistlab, &QAction::triggered, this, &TForm1::mistlabClick);

    syncPlotResolution();
    loadStartState();
    m_focusInView = m_ui->Combo1; // the window opens at its origin, the focus where it is
    fitToScreen();
}

TForm1::~TForm1() = default;

void TForm1::loadStartState()
{
    m_ui->Combo1->setCurrentIndex(kNoSelection);
    m_ui->Combo1->setEditText(texts::kComboPrompt);
    const QList<QWidget *> coefficientControls = {m_ui->ArgAText, m_ui->a, m_ui->ArgBText, m_ui->b,
                                                  m_ui->ArgCText, m_ui->c, m_ui->ArgZText, m_ui->z};
    for (QWidget *control : coefficientControls)
        control->hide();
    for (QLineEdit *field : {m_ui->a, m_ui->b, m_ui->c, m_ui->z})
        field->clear();
    setXar(QString());
    m_ui->Combo1->setFocus();
}

int32_t TForm1::selectedPosition() const
{
    return m_ui->Combo1->currentIndex();
}

void TForm1::comboEdited(const QString &text)
{
    if (m_ui->Combo1->currentIndex() == kNoSelection)
        return;
    QLineEdit *edit = m_ui->Combo1->lineEdit();
    const int cursor = edit->cursorPosition();
    {
        const QSignalBlocker blocker(m_ui->Combo1);
        m_ui->Combo1->setCurrentIndex(kNoSelection); // this also empties the edit part
    }
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void TForm1::Combo1Click()
{
    const std::optional<FieldVisibility> shown = visibilityAt(selectedPosition());
    if (!shown)
        return;
    m_ui->Combo1->lineEdit()->setCursorPosition(0); // a long text shows its beginning
    m_ui->ArgAText->setVisible(shown->a);
    m_ui->a->setVisible(shown->a);
    m_ui->ArgBText->setVisible(shown->b);
    m_ui->b->setVisible(shown->b);
    m_ui->ArgCText->setVisible(shown->c);
    m_ui->c->setVisible(shown->c);
    m_ui->ArgZText->setVisible(shown->z);
    m_ui->z->setVisible(shown->z);
}

QLineEdit *TForm1::fieldOf(Field field) const
{
    switch (field) {
    case Field::A:
        return m_ui->a;
    case Field::B:
        return m_ui->b;
    case Field::C:
        return m_ui->c;
    case Field::Z:
        break;
    }
    return m_ui->z;
}

FieldTexts TForm1::fieldTexts() const
{
    return {m_ui->a->text().toStdString(), m_ui->b->text().toStdString(),
            m_ui->c->text().toStdString(), m_ui->z->text().toStdString()};
}

void TForm1::badData()
{
    m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kBadDataTitle, texts::kBadData);
}

void TForm1::Command1Click()
{
    SetPlotGeometry(m_geometry);
    const std::optional<FunctionKind> kind = kindAt(selectedPosition());
    if (!kind)
        return;
    const FieldTexts typed = fieldTexts();
    const std::string separator = m_separator.toStdString();
    const CheckOutcome outcome = CheckInput(*kind, typed, separator);
    switch (outcome) {
    case CheckOutcome::MissingValue:
        m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kCalcErrorTitle,
                              texts::kMissingValue);
        return;
    case CheckOutcome::ZeroLeading: {
        m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kCalcErrorTitle,
                              *kind == FunctionKind::Parabola ? texts::kZeroA : texts::kZeroB);
        const RefusalAction action = refusalAction(*kind, outcome);
        if (action.clear) {
            QLineEdit *field = fieldOf(*action.clear);
            // The focus first: a screen reader that hears of the emptied field's caret before
            // its focus takes the field as focused already and never says where the focus went.
            if (action.focusCleared)
                field->setFocus();
            field->clear();
        }
        return;
    }
    case CheckOutcome::BadData:
        badData();
        return;
    case CheckOutcome::Accepted:
        break;
    }

    // The texts the checks did not read are read before the first sample.
    const std::optional<Coefficients> coefficients = readCoefficients(*kind, typed, separator);
    if (!coefficients) {
        badData();
        return;
    }
    syncPlotResolution();
    Sweep sweep(*kind, *coefficients, m_geometry);
    PlotImage::Writer setPoint = m_plot.writer();
    while (const std::optional<ScreenPoint> point = sweep.next())
        setPoint(*point);
    m_ui->client->update();
    if (sweep.outcome() == SweepOutcome::CalculationError) {
        badData();
        return;
    }

    bool written = true;
    switch (*kind) {
    case FunctionKind::Parabola:
        written = XarPar(*coefficients);
        break;
    case FunctionKind::Linear:
        written = XarLine(*coefficients);
        break;
    case FunctionKind::Sine:
    case FunctionKind::Cosine:
        setXar(texts::kTrigNotice);
        break;
    case FunctionKind::Hyperbola:
        written = XarHyper(*coefficients);
        break;
    case FunctionKind::Power:
        setXar(texts::kPowerNotice);
        break;
    }
    // Said as it is shown; the refusal's box, if any, after it.
    desktop::widgets::announce(this, m_ui->Xar->text());
    if (!written)
        badData();
}

bool TForm1::XarPar(const Coefficients &checked)
{
    const std::optional<ParabolaTraits> traits = analyseParabola(checked.a, checked.b, checked.c);
    if (!traits)
        return false;
    setXar(parabolaText(*traits, QString::fromStdString(checked.texts.c), m_separator));
    return true;
}

bool TForm1::XarLine(const Coefficients &checked)
{
    const std::optional<LineTraits> traits = analyseLine(checked.b, checked.c);
    if (!traits)
        return false;
    setXar(lineHeadText(*traits));
    if (!traits->zero)
        return false;
    setXar(lineText(*traits, *traits->zero, QString::fromStdString(checked.texts.c), m_separator));
    return true;
}

bool TForm1::XarHyper(const Coefficients &checked)
{
    const std::optional<HyperbolaTraits> traits = analyseHyperbola(checked.b, checked.c);
    if (!traits)
        return false;
    setXar(hyperbolaText(*traits, m_separator));
    return true;
}

void TForm1::setXar(const QString &text)
{
    m_xarText = text;
    // A label breaks lines at line feeds only.
    m_ui->Xar->setText(QString(text).replace(texts::kLineBreak, QLatin1Char('\n')));
    // The keyboard reaches the characteristics, last in the Tab chain, while there are any.
    if (text.isEmpty() && m_ui->Xar->hasFocus())
        m_ui->Command2->setFocus(Qt::OtherFocusReason);
    m_ui->Xar->setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
}

void TForm1::Command2Click()
{
    m_plot.clear();
    loadStartState();
    m_ui->client->update();
    placeAtStart();
}

void TForm1::showAtStart()
{
    // Asked before the window is shown, a window manager that honours the request frames the
    // window there; the frame is placed again once it is known.
    fitToScreen();
    const QScreen *screen = this->screen();
    move(screen ? screen->geometry().topLeft() : QPoint(0, 0));
    show();
    placeAtStart();
}

void TForm1::placeAtStart()
{
    const QScreen *screen = this->screen();
    desktop::widgets::placeFrameAt(this, screen ? screen->geometry().topLeft() : QPoint(0, 0),
                                   [this] { fitToScreen(); });
}

void TForm1::fitToScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull()) // not framed yet, or no window manager: room for a title bar
        frame = kFrameAllowance;
    const QSize room =
        screen->availableGeometry().size() - frame - QSize(0, menuBar()->sizeHint().height());
    const int bar = m_ui->clientArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                           m_ui->clientArea);
    // A scroll bar along one side takes room from the other.
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        across = kClientSize.width() > room.width() - (down ? bar : 0);
        down = kClientSize.height() > room.height() - (across ? bar : 0);
    }
    const QSize bars(down ? bar : 0, across ? bar : 0);
    const QSize view = kClientSize.boundedTo(room - bars).expandedTo(kSmallestView);
    m_ui->clientArea->setFixedSize(view + bars);
    // Where it scrolls, the arrow keys reach what no control shows (the plot, the text).
    m_ui->clientArea->setFocusPolicy(across || down ? Qt::StrongFocus : Qt::NoFocus);
}

void TForm1::syncPlotResolution()
{
    m_plot.setResolution(kClientSize, m_ui->client->devicePixelRatioF());
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        fitToScreen();
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        (watched == m_ui->Combo1 || watched == m_ui->Combo1->lineEdit())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = (key->key() == Qt::Key_C || key->key() == Qt::Key_X) &&
                             (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        if (menuKey) {
            event->ignore(); // not claimed, so the shortcut runs
            return true;
        }
    }
    if (watched == m_ui->clientArea &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_ui->client->update();
    if (watched == m_ui->client) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(m_ui->client);
            FormPaint(painter);
            paintViewFocus(painter);
            return true;
        }
        case QEvent::Show:
        case QEvent::ScreenChangeInternal: // the scaling may change with the screen
            syncPlotResolution();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::paintViewFocus(QPainter &painter)
{
    if (!m_ui->clientArea->hasFocus())
        return;
    const QWidget *view = m_ui->clientArea->viewport();
    const QRect seen(m_ui->client->mapFrom(view, QPoint(0, 0)), view->size());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(seen).adjusted(1, 1, -1, -1));
}

void TForm1::FormPaint(QPainter &painter)
{
    SetPlotGeometry(m_geometry);
    // The image is kept at the screen's scaling by syncPlotResolution; a paint only shows it,
    // at the client area's logical size whatever its resolution.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kClientSize)), m_plot.image());

    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const PlotGeometry &g = m_geometry;
    for (int i = g.low - 5; i <= g.high; i += g.scale)
        painter.drawLine(twipsToPixelCentre(i, g.originY + 50),
                         twipsToPixelCentre(i, g.originY - 50));
    for (int i = g.low; i <= g.high; i += g.scale)
        painter.drawLine(twipsToPixelCentre(g.originX + 50, i),
                         twipsToPixelCentre(g.originX - 50, i));

    const auto [left, top, width, height] = kFrame;
    painter.drawRect(
        QRectF(twipsToPixelCentre(left, top),
               twipsToPixelCentre(left + width - kTwipsPerPixel, top + height - kTwipsPerPixel)));
    for (const TwipLine &line : kAxisLines)
        painter.drawLine(twipsToPixelCentre(line.x1, line.y1),
                         twipsToPixelCentre(line.x2, line.y2));
}

void TForm1::exitClick()
{
    close();
}

void TForm1::whatClick()
{
    m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kHelpTitle, texts::kHelp);
}

void TForm1::projClick()
{
    m_desktop.showMessage(this, desktop::BoxKind::Plain, texts::kAboutTitle, texts::kAbout);
}

void TForm1::mistlabClick()
{
    if (!m_form2)
        m_form2 = std::make_unique<TForm2>();
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

} // namespace plotter
