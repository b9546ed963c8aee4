#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

namespace phonebook {

class TForm1;

/// The exit confirmation: a borderless window whose red background is its transparent colour
/// key, so that only the question and the two buttons are seen.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1 &form1);
    ~TForm2() override;

    void Button1Click(); // "Выйти"
    void Button2Click(); // "Остаться"

    /// Makes the red parts of the window see-through (recomputed whenever it is shown).
    void applyColourKey();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
    TForm1 &m_form1;
};

} // namespace phonebook
