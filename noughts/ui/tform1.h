#pragma once

#include "model/tgame.h"
#include "ui_tform1.h"

#include <QImage>
#include <QMainWindow>

#include <functional>

class QDialog;
class QPainter;

namespace desktop {
class Desktop;
}

namespace noughts {

class TForm2;

/// The main window: the painted 3 x 3 grid, the menu bar and the end-of-game messages.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    /// Shows a dialog modally and returns once it is closed; tests put their own in.
    using ModalRunner = std::function<void(QDialog &)>;

    static constexpr int kCell = 120;  // side of a playing cell in pixels
    static constexpr int kMargin = 10; // from a cell's corner to its picture
    static constexpr int kClient = 3 * kCell;

    /// Without a random source and clock the computer uses its own generator and the
    /// system clock.
    explicit TForm1(desktop::Desktop &desktop, RandomSource *random = nullptr,
                    CalendarClock clock = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void FormPaint(QPainter &painter);
    /// A press of any mouse button at client pixel (x, y).
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void N1Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N7Click();
    void N9Click();
    void N10Click();

    TGame &game() { return m_game; }
    TForm2 &form2() { return *Form2; }
    void setModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PaintCell(QPainter &painter, int row, int column);
    void RepaintBoard();
    void AnnounceEnd(EndOutcome outcome);
    void updateMenus();

    desktop::Desktop &m_desktop;
    TGame m_game;
    QImage m_cross;
    QImage m_nought;
    TForm2 *Form2 = nullptr;
    ModalRunner m_runModal;
};

} // namespace noughts
