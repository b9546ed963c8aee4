#pragma once

#include "model/tgame.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace noughts {

/// The painted 3 x 3 grid as a control of its own: it takes the keyboard focus, keeps the cell
/// the focus frame stands on, and shows a screen reader its nine cells as children. What a
/// key or a click does, and the painting, stay with the main window.
class BoardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 120; // side of a playing cell in pixels

    explicit BoardView(QWidget *parent = nullptr);

    /// The cell in (row, column), both 1..3, in the board's own pixels.
    static QRect cellRect(Cell cell);

    Cell focusCell() const { return m_focusCell; }
    void setFocusCell(Cell cell);
    /// Moves the focus frame by rows and columns; it stops at the edge of the board.
    void moveFocusCell(int rows, int columns);

    /// The frame is drawn while the board has the focus and the keyboard was the last thing
    /// used on it, so a mouse player sees the grid exactly as designed.
    bool focusFrameShown() const { return hasFocus() && m_keyboard; }
    void setKeyboardInUse(bool inUse);

    /// What a cell holds, in words; the window sets it, since it owns the game.
    std::function<QString(Cell)> describeCell;
    /// Plays a cell as Space on it would; a screen reader's "press" on the cell calls it.
    std::function<void(Cell)> activateCell;
    /// Tells a screen reader which cells changed their contents since the last call.
    void announceChangedCells();

    static int indexOf(Cell cell) { return (cell.row - 1) * 3 + cell.column - 1; }
    static Cell cellAt(int index) { return {index / 3 + 1, index % 3 + 1}; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void announceFocus();

    Cell m_focusCell{1, 1};
    bool m_keyboard = false;
    std::array<QString, 9> m_announced;
};

} // namespace noughts
