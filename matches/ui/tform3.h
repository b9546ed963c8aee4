#pragma once

#include <QDialog>

#include <memory>

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm3;
}

namespace matches {

/// The rules of the game.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(desktop::Desktop &desktop, QWidget *parent = nullptr);
    ~TForm3() override;

    void Button1Click(); // button "Ок"

private:
    std::unique_ptr<Ui::TForm3> m_ui;
};

} // namespace matches
