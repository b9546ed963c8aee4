#pragma once

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class TForm2;
}

namespace noughts_demo {

/// The splash window "Приветствие": created first, it is the program's main window; it
/// gives way to the game window after ten seconds or on a click, and is only ever hidden.
/// Closing it ends the program (closed()).
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    /// The window shown when the splash gives way.
    void setGameWindow(QWidget *gameWindow) { m_gameWindow = gameWindow; }

    void FormCreate();
    void Timer1Timer();
    void FormClick(); // a click on the splash window itself

    QTimer *Timer1 = nullptr;

    void setVisible(bool visible) override;

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
    QWidget *m_gameWindow = nullptr;
    bool m_pressedOnSurface = false;
};

} // namespace noughts_demo
