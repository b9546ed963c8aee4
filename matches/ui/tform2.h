#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm2;
}

namespace matches {

class TForm1;

/// The settings dialog: who plays the second side and who opens. Every way of closing it
/// applies the settings to the game.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(TForm1 &main, desktop::Desktop &desktop);
    ~TForm2() override;

    void FormCreate();
    void Button1Click(); // button "Ок"
    void FormClose();

    /// "Противник ходит первым", read by the main window when a game starts.
    QCheckBox *pipi() const;

    void done(int result) override;

private:
    void applySettings();

    std::unique_ptr<Ui::TForm2> m_ui;
    TForm1 &m_main;
};

} // namespace matches
