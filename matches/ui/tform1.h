#pragma once

#include "model/computermove.h"
#include "model/tmatchgame.h"
#include "desktop/widgets/modal.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm1;
}

namespace matches {

class TForm2;
class TForm3;
class TForm4;

/// The game board: the five boxes with their counters, both players' panels, the winner
/// label and the menu. Owns the game and the three dialogs.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// The computer player draws from random, reseeded from clock (calendar seconds); random
    /// must outlive the window.
    TForm1(desktop::Desktop &desktop, common::RandomSource &random, common::Clock clock,
           QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();

    void N4Click();   // menu item "Новая"
    void N9Click();   // menu item "Закончить"
    void N5Click();   // menu item "Выйти"
    void N6Click();   // menu item "Параметры"
    void N7Click();   // menu item "Справка"
    void N8Click();   // menu item "О программе"
    void HodClick();  // player 1's button "Ходить"
    void Hod2Click(); // player 2's button "Ходить"

    void KurTimer();
    void StaTimer();
    void WinTimer();
    void AITimer();
    void Timer1Timer();

    /// Key filters of the box-number and count fields: a key set to null is dropped.
    void SXKeyPress(QChar &key);
    void KoKeyPress(QChar &key);

    /// The settings dialog writes the mode and the last mover through these, which keep the
    /// mirror labels Typ and pipm up to date.
    void SetMode(std::int32_t mode);
    void SetLastMover(std::int32_t player);

    TMatchGame &game() { return m_game; }
    TForm2 &form2() { return *m_form2; }
    TForm3 &form3() { return *m_form3; }
    TForm4 &form4() { return *m_form4; }

    void setModalRunner(desktop::widgets::ModalRunner runner) { m_runModal = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *makeTimer(const char *name, void (TForm1::*handler)());
    void showModal(QDialog &dialog);
    /// Shows a refused move's message; true when the move was made.
    bool accepted(const MoveResult &result);
    void syncMirrors();
    void nameControls();
    /// Where the board does not fit the screen (at a large scale), it scrolls in the
    /// directions where it does not fit, and only in those.
    void fitToScreen();
    void putBoardInScrollArea();
    /// Shows a box's count on its counter, in the picture and the accessible name.
    void showCount(int box, std::int32_t count);
    /// The box-number field of the player whose turn comes next (player 1's against the
    /// computer).
    QLineEdit *nextBoxField() const;
    /// Focuses a box-number field with its digit selected, so that the digit typed next
    /// replaces it: the field holds one character and would drop it.
    void focusBoxField(QLineEdit *field);
    void disableMoveButton(QPushButton *button);
    void setGameOver(std::int32_t gameOver);
    bool filterKeys(QObject *field, QString text);

    std::unique_ptr<Ui::TForm1> m_ui;
    desktop::Desktop &m_desktop;
    TMatchGame m_game;
    common::RandomSource &m_random;
    common::Clock m_clock;
    desktop::widgets::ModalRunner m_runModal;

    QWidget *m_board = nullptr;
    QScrollArea *m_scroll = nullptr;

    std::array<QLabel *, kBoxCount> m_counters{};
    std::array<QLabel *, kFullBox + 1> m_digits{};

    QTimer *m_kur = nullptr;
    QTimer *m_sta = nullptr;
    QTimer *m_win = nullptr;
    QTimer *m_ai = nullptr;
    QTimer *m_timer1 = nullptr;

    TForm2 *m_form2 = nullptr;
    TForm3 *m_form3 = nullptr;
    TForm4 *m_form4 = nullptr;
};

} // namespace matches
