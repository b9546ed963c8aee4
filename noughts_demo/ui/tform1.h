#pragma once

#include "model/tdemogame.h"
#include "ui/tspeedbutton.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QMouseEvent;
class QTimer;

namespace Ui {
class TForm1;
}

namespace desktop {
class Desktop;
}

namespace noughts_demo {

/// The game window "Гридаль v0.69 demo": nine picture buttons over a black grid, the
/// result label, the restart and exit buttons and two links. Closing it closes the splash,
/// the program's main window, and so ends the program.
class TForm1 : public QWidget, private GameWindow {
    Q_OBJECT
public:
    /// The computer draws from random, reseeded from clock (the high-resolution counter);
    /// random must outlive the window. Closing the window closes splash.
    TForm1(desktop::Desktop &desktop, QWidget *splash, common::RandomSource &random,
           common::Clock clock, QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void FormClose();

    void SpeedButton1Click(); // the picture button of the top left cell
    void SpeedButton2Click(); // the picture button of the top right cell
    void SpeedButton3Click(); // the picture button of the top middle cell
    void SpeedButton4Click(); // the picture button of the middle left cell
    void SpeedButton5Click(); // the picture button of the centre cell
    void SpeedButton6Click(); // the picture button of the middle right cell
    void SpeedButton7Click(); // the picture button of the bottom left cell
    void SpeedButton8Click(); // the picture button of the bottom middle cell
    void SpeedButton9Click(); // the picture button of the bottom right cell

    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    void Button1Click(); // button "&Заново"
    void Button2Click(); // button "&Выход"
    void Label1Click();  // link label "Сайт: …"
    void Label3Click();  // link label "e-mail: …"

    TDemoGame &game() { return m_game; }
    /// The button that serves a cell (the top row's middle and right buttons are
    /// SpeedButton3 and SpeedButton2).
    TSpeedButton *cellButton(int cell) const { return m_cellButtons[cell]; }

    /// The working folder at the window's creation; the pictures are read below it.
    QString PictureDir;

    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cellClick(int cell);
    void setKeyboardInUse(bool inUse);
    /// Takes a mouse press that begins on the board, and what follows it until the last
    /// button is released, to the cell under the floor of its unrounded position.
    bool mapBoardMouse(QMouseEvent &mouse);
    TSpeedButton *cellButtonAt(QPoint at) const;
    void nameCells();
    /// Says the marks and the result held since the board was last at rest, once no reply
    /// and no end watch is pending: a screen reader cuts one announcement short with the
    /// next, and the reply follows the player's cross by a few milliseconds.
    void sayWhenSettled();
    void wakeEndWatch();
    void loadPicture(int cell, const QString &file, TSpeedButton::Mark fallback);

    void enableTimer(GameTimer timer) override;
    void disableTimer(GameTimer timer) override;
    void setLabelText(GameResult result) override;
    QTimer *timerOf(GameTimer timer) const;

    std::unique_ptr<Ui::TForm1> m_ui;
    desktop::Desktop &m_desktop;
    QWidget *m_splash;
    TDemoGame m_game;
    std::array<TSpeedButton *, kCellCount> m_cellButtons{};
    // Pictures already reported as unreadable, so that each failure is told once.
    QSet<QString> m_failedPictures;
    bool m_placed = false;
    bool m_boardPressed = false;          // a press that began on the board is being mapped
    QPointer<TSpeedButton> m_pressedCell; // the cell it began on, if any
    QStringList m_unsaid;                 // marks and result not yet told to a screen reader
};

} // namespace noughts_demo
