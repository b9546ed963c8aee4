#pragma once

#include "model/tgame.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>

class QPainter;

namespace noughts {

/// The painted 3 x 3 grid as a control of its own: it paints the game it is shown, takes the
/// keyboard focus, keeps the cell the focus frame stands on, and shows a screen reader its
/// nine cells as children. It only reads the game; a press or a played key goes to the main
/// window as a signal, and the window makes the move.
class BoardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 120;  // side of a playing cell in pixels
    static constexpr int kMargin = 10; // from a cell's corner to its picture
    static constexpr int kClient = 3 * kCell;

    explicit BoardView(QWidget *parent = nullptr);

    /// The game to paint and the two mark pictures; the game must outlive the view.
    void showGame(const TGame &game, const QImage &cross, const QImage &nought);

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

    /// What a cell holds, in words.
    QString describeCell(Cell cell) const;
    /// Plays a cell as Space on it would; a screen reader's "press" on the cell calls it.
    void activateCell(Cell cell);
    /// Tells a screen reader which cells changed their contents since the last call, and
    /// says each mark placed since then.
    void announceChangedCells();

    /// All nine cells from the game's board, and the focus frame where it is shown.
    void FormPaint(QPainter &painter) const;

    static int indexOf(Cell cell) { return (cell.row - 1) * 3 + cell.column - 1; }
    static Cell cellAt(int index) { return {index / 3 + 1, index % 3 + 1}; }

signals:
    /// A press of any mouse button at board pixel (x, y), both 0..359.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    /// Space or Enter on the focus frame's cell, or a screen reader's press on a cell.
    void cellPlayed(noughts::Cell cell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void PaintCell(QPainter &painter, int row, int column) const;
    /// A press at the board's position at (logical, maybe between pixels); false off the board.
    bool press(const QMouseEvent &mouse, QPointF at);
    void announceFocus();

    const TGame *m_game = nullptr;
    QImage m_cross;
    QImage m_nought;

    Cell m_focusCell{1, 1};
    bool m_keyboard = false;
    std::array<QString, 9> m_announced;
    std::array<std::int32_t, 9> m_marks{}; // the board as last said
};

} // namespace noughts
