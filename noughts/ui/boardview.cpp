#include "ui/boardview.h"

#include "desktop/widgets/announcer.h"
#include "ui/texts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace noughts {

namespace {

// One painted cell as a screen reader sees it. It has no object of its own, so Qt's cache
// holds it by id and the board's interface deletes it.
class CellAccessible final : public QAccessibleInterface,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    CellAccessible(BoardView *board, int index) : m_board(board), m_index(index) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    bool isValid() const override { return !m_board.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_board ? m_board->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_board.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !m_board)
            return {};
        return m_board->describeCell(BoardView::cellAt(m_index));
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_board)
            return {};
        const QRect cell = BoardView::cellRect(BoardView::cellAt(m_index));
        return {m_board->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_board)
            return state;
        state.focusable = true;
        state.focused = m_board->hasFocus() && BoardView::indexOf(m_board->focusCell()) == m_index;
        state.invisible = !m_board->isVisible();
        return state;
    }

    // Its place in the grid.
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return BoardView::cellAt(m_index).column - 1; }
    int rowIndex() const override { return BoardView::cellAt(m_index).row - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // "Press" plays the cell, as Space does on it.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_board)
            m_board->activateCell(BoardView::cellAt(m_index));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<BoardView> m_board;
    int m_index;
};

class BoardAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardView *board) : QAccessibleWidget(board, QAccessible::Table) {}
    ~BoardAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return 9; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= 9)
            return nullptr;
        QAccessible::Id &id = m_cells[static_cast<std::size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new CellAccessible(board(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < 9; ++i)
            if (m_cells[static_cast<std::size_t>(i)] &&
                QAccessible::accessibleInterface(m_cells[static_cast<std::size_t>(i)]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = board()->mapFromGlobal(QPoint(x, y));
        if (!board()->rect().contains(at))
            return nullptr;
        const int column = std::clamp(at.x() / BoardView::kCell, 0, 2) + 1;
        const int row = std::clamp(at.y() / BoardView::kCell, 0, 2) + 1;
        return child(BoardView::indexOf({row, column}));
    }
    QAccessibleInterface *focusChild() const override
    {
        return board()->hasFocus() ? child(BoardView::indexOf(board()->focusCell())) : nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Three by three, nothing selectable: a cell is played, not selected.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row > 2 || column < 0 || column > 2)
            return nullptr;
        return child(row * 3 + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return 3; }
    int rowCount() const override { return 3; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    BoardView *board() const { return static_cast<BoardView *>(widget()); }

    mutable std::array<QAccessible::Id, 9> m_cells{};
};

QAccessibleInterface *boardFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String(BoardView::staticMetaObject.className()))
        if (auto *board = qobject_cast<BoardView *>(object))
            return new BoardAccessible(board);
    return nullptr;
}

} // namespace

BoardView::BoardView(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(boardFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::showGame(const TGame &game, const QImage &cross, const QImage &nought)
{
    m_game = &game;
    m_cross = cross;
    m_nought = nought;
    update();
}

void BoardView::PaintCell(QPainter &painter, int row, int column) const
{
    const QRect cell = cellRect({row, column});
    // A white square in a one-pixel black outline, right and bottom edges excluded; filled
    // rectangles stay on whole pixels at any scale.
    painter.fillRect(cell, Qt::black);
    painter.fillRect(cell.adjusted(1, 1, -1, -1), Qt::white);
    const std::int32_t value = m_game ? m_game->Board[row][column] : kEmpty;
    const QPoint at = cell.topLeft() + QPoint(kMargin, kMargin);
    if (value == kCross)
        painter.drawImage(at, m_cross);
    else if (value == kNought)
        painter.drawImage(at, m_nought);
}

void BoardView::FormPaint(QPainter &painter) const
{
    // Pictures are scaled pixel by pixel at high scale factors, never blurred.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            PaintCell(painter, row, column);
    if (focusFrameShown()) {
        // Two pixels wide in the white between the outline and the picture (10 pixels in).
        const QRect frame = cellRect(m_focusCell).adjusted(4, 4, -4, -4);
        const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom() - 1, frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), 2, frame.height()), colour);
        painter.fillRect(QRect(frame.right() - 1, frame.top(), 2, frame.height()), colour);
    }
}

void BoardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FormPaint(painter);
}

bool BoardView::press(const QMouseEvent &mouse, QPointF at)
{
    const int x = static_cast<int>(std::floor(at.x()));
    const int y = static_cast<int>(std::floor(at.y()));
    if (x < 0 || y < 0 || x >= kClient || y >= kClient)
        return false;
    setFocus(Qt::MouseFocusReason);
    // The keyboard goes on from the clicked cell, its frame hidden until a key is used.
    setKeyboardInUse(false);
    setFocusCell({y / kCell + 1, x / kCell + 1});
    emit mouseDown(mouse.button(), mouse.modifiers(), x, y);
    return true;
}

void BoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *handle = window()->windowHandle())
        handle->installEventFilter(this); // installing twice keeps one filter
}

bool BoardView::eventFilter(QObject *watched, QEvent *event)
{
    // The board takes its presses from the window as it gets them, unrounded: the copy the
    // toolkit hands the board carries whole logical pixels, which at 200 % would round device
    // x 239 up to 120 and the last device pixel off the board. An open menu takes the press
    // itself.
    const bool pressed =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (pressed && watched == window()->windowHandle() && !QApplication::activePopupWidget()) {
        const auto &mouse = *static_cast<QMouseEvent *>(event);
        return press(mouse, mouse.position() - QPointF(mapTo(window(), QPoint())));
    }
    return QWidget::eventFilter(watched, event);
}

void BoardView::mousePressEvent(QMouseEvent *event)
{
    // Only a press sent to the board itself comes here (a double click's second press too).
    press(*event, event->position());
}

void BoardView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocusCell(0, -1);
        break;
    case Qt::Key_Right:
        moveFocusCell(0, 1);
        break;
    case Qt::Key_Up:
        moveFocusCell(-1, 0);
        break;
    case Qt::Key_Down:
        moveFocusCell(1, 0);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateCell(m_focusCell);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    setKeyboardInUse(true);
}

void BoardView::activateCell(Cell cell)
{
    setFocusCell(cell);
    setKeyboardInUse(true);
    emit cellPlayed(cell);
}

QString BoardView::describeCell(Cell cell) const
{
    const std::int32_t value = m_game ? m_game->Board[cell.row][cell.column] : kEmpty;
    const QString &content = value == kCross    ? texts::kCellCross
                             : value == kNought ? texts::kCellNought
                                                : texts::kCellEmpty;
    return texts::cellName(cell.row, cell.column, content);
}

QRect BoardView::cellRect(Cell cell)
{
    return {(cell.column - 1) * kCell, (cell.row - 1) * kCell, kCell, kCell};
}

void BoardView::setFocusCell(Cell cell)
{
    if (cell == m_focusCell)
        return;
    m_focusCell = cell;
    update();
    announceFocus();
}

void BoardView::moveFocusCell(int rows, int columns)
{
    setFocusCell(
        {std::clamp(m_focusCell.row + rows, 1, 3), std::clamp(m_focusCell.column + columns, 1, 3)});
}

void BoardView::setKeyboardInUse(bool inUse)
{
    if (inUse == m_keyboard)
        return;
    m_keyboard = inUse;
    update();
}

void BoardView::announceChangedCells()
{
    for (int i = 0; i < 9; ++i) {
        const Cell cell = cellAt(i);
        const std::int32_t value = m_game ? m_game->Board[cell.row][cell.column] : kEmpty;
        std::int32_t &said = m_marks[static_cast<std::size_t>(i)];
        if (value == said)
            continue;
        said = value;
        // A cleared board is seen, not said; a new mark is said where it stands.
        if (value == kCross || value == kNought)
            desktop::widgets::announce(
                this, texts::markPlaced(cell.row, cell.column,
                                        value == kCross ? texts::kCellCross : texts::kCellNought));
    }
    if (!QAccessible::isActive())
        return;
    for (int i = 0; i < 9; ++i) {
        QString name = describeCell(cellAt(i));
        if (name == m_announced[static_cast<std::size_t>(i)])
            continue;
        m_announced[static_cast<std::size_t>(i)] = std::move(name);
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(i);
        QAccessible::updateAccessibility(&event);
    }
}

void BoardView::announceFocus()
{
    if (!hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(indexOf(m_focusCell));
    QAccessible::updateAccessibility(&event);
}

void BoardView::focusInEvent(QFocusEvent *event)
{
    // Reaching the board by Tab is keyboard use; a click that focuses it is not.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_keyboard = true;
    QWidget::focusInEvent(event);
    update();
    // The toolkit tells a screen reader of the board itself after this handler: the cell is
    // told after that, or the reader stays on the table without a cell, and reads the first
    // cell an arrow reaches with its whole row.
    QMetaObject::invokeMethod(this, &BoardView::announceFocus, Qt::QueuedConnection);
}

void BoardView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace noughts
