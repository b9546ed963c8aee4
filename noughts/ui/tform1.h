#pragma once

#include "model/tgame.h"

#include "desktop/widgets/modal.h"

#include <QImage>
#include <QMainWindow>
#include <QPointF>

#include <memory>

class QMouseEvent;
class QPainter;

namespace Ui {
class TForm1;
}

namespace desktop {
class Desktop;
}

namespace noughts {

class TForm2;

/// The main window: the painted 3 x 3 grid, the menu bar and the end-of-game messages.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kCell = 120;  // side of a playing cell in pixels
    static constexpr int kMargin = 10; // from a cell's corner to its picture
    static constexpr int kClient = 3 * kCell;
    /// Where the design puts the window's frame.
    static constexpr QPoint kDesignedPlace{240, 116};

    /// The computer player draws from random, reseeded from clock (calendar seconds).
    TForm1(desktop::Desktop &desktop, RandomSource &random, Clock clock, QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void FormPaint(QPainter &painter);
    /// A press of any mouse button at client pixel (x, y).
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    /// A key on the board: the arrows move the focus frame, Space and Enter play its cell.
    /// Returns whether the key was the board's.
    bool ClientAreaKeyDown(int key);
    void N1Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N7Click();
    void N9Click();
    void N10Click();

    /// Moves the shown window's frame to its designed place.
    void placeAsDesigned();

    TGame &game() { return m_game; }
    TForm2 &form2() { return *m_form2; }
    void setModalRunner(desktop::widgets::ModalRunner runner) { m_runModal = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void PaintCell(QPainter &painter, int row, int column);
    void RepaintBoard();
    void AnnounceEnd(EndOutcome outcome);
    void updateMenus();
    QString describeCell(Cell cell) const;
    /// A press at the board's position at (logical, maybe between pixels); false off the board.
    bool boardPress(const QMouseEvent &mouse, QPointF at);

    std::unique_ptr<Ui::TForm1> m_ui;
    desktop::Desktop &m_desktop;
    TGame m_game;
    QImage m_cross;
    QImage m_nought;
    TForm2 *m_form2 = nullptr;
    desktop::widgets::ModalRunner m_runModal = desktop::widgets::runModal;
};

} // namespace noughts
