#pragma once

#include "model/tgame.h"

#include "desktop/widgets/modal.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}

namespace desktop {
class Desktop;
}

namespace noughts {

class TForm2;

/// The main window: the painted 3 x 3 grid, the menu bar and the end-of-game messages. It is
/// the game's window: the game reaches it through the two call-outs only.
class TForm1 : public QMainWindow, private GameWindow {
    Q_OBJECT
public:
    static constexpr int kCell = 120; // side of a playing cell in pixels
    static constexpr int kClient = 3 * kCell;
    /// Where the design puts the window's frame.
    static constexpr QPoint kDesignedPlace{240, 116};

    /// The computer player draws from random, reseeded from clock (calendar seconds).
    TForm1(desktop::Desktop &desktop, common::RandomSource &random, common::Clock clock,
           QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    /// A press of any mouse button at client pixel (x, y).
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    /// Space or Enter on the board's focus frame: the same rules as a click on the cell.
    void ClientAreaPlay(Cell cell);
    void N1Click();  // menu bar command "СТАРТ" / "СТОП"
    void N3Click();  // menu item "Против компьютера"
    void N4Click();  // menu item "Два игрока"
    void N6Click();  // menu item "Нолики"
    void N7Click();  // menu item "Крестики"
    void N9Click();  // menu item "Правила"
    void N10Click(); // menu item "О программе"

    /// Moves the shown window's frame to its designed place.
    void placeAsDesigned();

    TGame &game() { return m_game; }
    TForm2 &form2() { return *m_form2; }
    void setModalRunner(desktop::widgets::ModalRunner runner) { m_runModal = std::move(runner); }

private:
    void RepaintBoard() override;
    void AnnounceEnd(EndOutcome outcome) override;
    void updateMenus();

    std::unique_ptr<Ui::TForm1> m_ui;
    desktop::Desktop &m_desktop;
    TGame m_game;
    QImage m_cross;
    QImage m_nought;
    TForm2 *m_form2 = nullptr;
    desktop::widgets::ModalRunner m_runModal = desktop::widgets::runModal;
};

} // namespace noughts
