#include "ui/boardview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>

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
        if (kind != QAccessible::Name || !m_board || !m_board->describeCell)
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
        if (name == pressAction() && m_board && m_board->activateCell)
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
    if (!QAccessible::isActive() || !describeCell)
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
    announceFocus();
}

void BoardView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace noughts
